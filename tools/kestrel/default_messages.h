#ifndef NODLOG_TOOLS_KESTREL_DEFAULT_MESSAGES_H_
#define NODLOG_TOOLS_KESTREL_DEFAULT_MESSAGES_H_

#include <string_view>

namespace nodlog::kestrel {

// The package's readable message text (data/messages.txt), built into the tool; the
// installed default Kestrel.dat is made from the same text.
std::string_view DefaultMessageText();

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_DEFAULT_MESSAGES_H_
