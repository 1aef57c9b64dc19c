#ifndef NODLOG_TESTS_BULLETIN_TEXT_H_
#define NODLOG_TESTS_BULLETIN_TEXT_H_

// The lines of a bulletin written out for the end-to-end tests, each without its CR LF.

#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "support/strings.h"

namespace nodlog::testing {

inline const std::string kBulletinRule(77, '\xC4');

// The 9 header lines of node `node`'s bulletin, started on 03-06-1994.
inline std::vector<std::string> HeaderLines(int node) {
  return {"@X0F@CLS@@PON@",
          "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
          "@X1F@CLREOL@",
          "@X0F@CLREOL@",
          "@X0B\xDA" + kBulletinRule + "@X01\xBF@CLREOL@",
          "@X0B\xB3@X0F                              Who Called Node " + std::to_string(node) +
              "@POS:79@@X01\xB3@CLREOL@@X04",
          "@X0B\xB3@X0F                             Calls For 03-06-1994@POS:79@@X01\xB3@CLREOL@",
          "@X0B\xB3@X04" + kBulletinRule + "@X01\xB3@CLREOL@@X04",
          "@X0B\xB3@X0E User Name                City, State             Time On  Speed   Sec"
          "@POS:79@@X01\xB3@CLREOL@@X0F",
          "@X0B\xB3@X04" + kBulletinRule + "@X01\xB3@CLREOL@@X04"};
}

// The line of a log-on by `user` at `time_on` at `speed`.
inline std::string CallerLine(const board::User& user, const std::string& time_on,
                              const std::string& speed) {
  return "@X0B\xB3@X0F " + FitField(user.name, 25) + FitField(user.city, 24) + " " +
         FitField(time_on, 5) + "   " + FitField(speed, 5) + "   " +
         FitField(std::to_string(user.security), 3) + "@POS:79@@X01\xB3@CLREOL@";
}

// The two lines of a log-off at `time_off` after `minutes` (two digits).
inline std::vector<std::string> LogOffLines(const std::string& time_off,
                                            const std::string& minutes) {
  return {"@X0B\xB3@X07           Time off : " + time_off + std::string(20, ' ') +
              "Min used : " + minutes + " @POS:79@@X01\xB3@CLREOL@",
          "@X0B\xB3@X0C" + kBulletinRule + "@X01\xB3@CLREOL@@X04"};
}

// Lines joined with CR LF after each.
inline std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_BULLETIN_TEXT_H_
