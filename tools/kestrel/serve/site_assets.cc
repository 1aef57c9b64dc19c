/*
 * Builds the one style sheet of the site as a string: fixed rules for the ordinary pages and the
 * dark bulletin page, followed by the colour classes from PcColorClasses.
 */
#include "kestrel/serve/site_assets.h"

#include "kestrel/views/bulletin_view.h"

namespace nodlog::kestrel::serve {

std::string StyleSheet() {
  // The "#who" rule outranks the plain "tr.on_line" one because an id weighs more than a class, so
  // on-line rows are black there and green elsewhere. With steps(1) the blink jumps instead of
  // fading: half a second shown, half a second transparent.
  return "body { font-family: sans-serif; margin: 1em; background: #FFFFFF; color: #000000; }\n"
         "nav { margin-bottom: 1em; }\n"
         "nav a { margin-right: 0.8em; }\n"
         "h2 { font-size: 1.1em; margin: 1.2em 0 0.4em 0; }\n"
         "table { border-collapse: collapse; }\n"
         "th, td { padding: 0.2em 0.8em; text-align: left; border-bottom: 1px solid #AAAAAA; "
         "white-space: nowrap; }\n"
         "td.n { text-align: right; }\n"
         ".free { color: #555555; } .stale { color: #AA0000; }\n"
         "tr.on_line { color: #00AA00; } tr.other, tr.none { color: #AA0000; }\n"
         "#who tr.on_line { color: #000000; }\n"
         ".unreadable { color: #AA0000; font-weight: bold; }\n"
         ".made { color: #555555; font-size: 0.9em; }\n"
         "svg { display: block; }\n"
         "form { margin: 0.5em 0; }\n"
         "body.bulletin { background: #000000; color: #AAAAAA; }\n"
         "body.bulletin a { color: #55FFFF; }\n"
         "pre.screen { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace;\n"
         "  font-size: 16px; line-height: 1; margin: 0; display: inline-block; }\n"
         ".blink { animation: blink 1s steps(1) infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n" +
         PcColorClasses();
}

}  // namespace nodlog::kestrel::serve
