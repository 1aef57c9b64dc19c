#ifndef NODLOG_TESTS_LOGON_LOGOFF_EXPECTED_H_
#define NODLOG_TESTS_LOGON_LOGOFF_EXPECTED_H_

// What a board of 3 nodes holds after JOHN DOE (USERS record 2) logged on to node 2 at
// 14:35 at 14400 and off at 14:50 after 15 minutes, on 03-06-1994: written out here, not
// computed by the code under test. The end-to-end tests of nodlog and of the relay compare
// with them.

#include <string>

namespace nodlog::testing {

inline std::string WhoDatAfterLogOnAndOffOfNode2() {
  using std::string_literals::operator""s;
  const std::string empty = "\xCA\x07"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  const std::string cleared = "\x41\x00"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  return empty + cleared + empty;
}

inline std::string BulletinAfterLogOnAndOffOfNode2() {
  const std::string rule(77, '\xC4');
  return "@X0F@CLS@@PON@\r\n"
         "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
         "@X1F@CLREOL@\r\n"
         "@X0F@CLREOL@\r\n"
         "@X0B\xDA" +
         rule +
         "@X01\xBF@CLREOL@\r\n"
         "@X0B\xB3@X0F                              Who Called Node 2"
         "@POS:79@@X01\xB3@CLREOL@@X04\r\n"
         "@X0B\xB3@X0F                             Calls For 03-06-1994"
         "@POS:79@@X01\xB3@CLREOL@\r\n"
         "@X0B\xB3@X04" +
         rule +
         "@X01\xB3@CLREOL@@X04\r\n"
         "@X0B\xB3@X0E User Name                City, State             Time On  Speed   Sec"
         "@POS:79@@X01\xB3@CLREOL@@X0F\r\n"
         "@X0B\xB3@X04" +
         rule +
         "@X01\xB3@CLREOL@@X04\r\n"
         "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20 "
         "@POS:79@@X01\xB3@CLREOL@\r\n"
         "@X0B\xB3@X07           Time off : 14:50                    Min used : 15 "
         "@POS:79@@X01\xB3@CLREOL@\r\n"
         "@X0B\xB3@X0C" +
         rule + "@X01\xB3@CLREOL@@X04\r\n";
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_LOGON_LOGOFF_EXPECTED_H_
