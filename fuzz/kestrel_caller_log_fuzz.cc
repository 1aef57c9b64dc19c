// kestrel callers and stats: the caller-log parser, fed the whole log at once and in pieces
// of a size the input's first byte picks. Both give the same calls and the same count of
// lines skipped, and every call holds a real day, times of day and a name; and each line,
// read at the fixed places of PCBoard's records, reads as the general reading reads it.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_board.h"
#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/caller_log_record.h"

namespace {

using nodlog::fuzz::Require;
using nodlog::kestrel::Call;

bool IsTimeOfDay(const std::string& t) {
  return t.size() == 5 && t[2] == ':' && t >= "00:00" && t <= "23:59" && t[3] <= '5';
}

std::string Said(const Call& c) {
  return std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
         std::to_string(c.date.day) + " " + c.time_on + " " + c.time_off + " " +
         std::to_string(c.minutes) + " " + c.name + "|" + c.city + "|" + c.speed + " " +
         std::to_string(static_cast<int>(c.end)) + " " + c.end_text;
}

// All that a reading of one line says.
std::string Read(std::string_view line, nodlog::kestrel::CallerLogLineReader read) {
  nodlog::kestrel::CallerLogLine l;
  read(line, l);
  std::string said = std::to_string(static_cast<int>(l.kind)) + " ";
  using Kind = nodlog::kestrel::CallerLogLine::Kind;
  if (l.kind == Kind::kMinutes) said += std::to_string(l.minutes);
  if (l.kind == Kind::kLogOn || l.kind == Kind::kEnd) {
    said += nodlog::kestrel::IsoDate(l.date) + " " + std::string(l.time) + " ";
  }
  if (l.kind == Kind::kLogOn) {
    said += std::to_string(l.node) + "|" + std::string(l.name) + "|" + std::string(l.speed) + "|" +
            std::string(l.speed_suffix) + "|" + std::string(l.city);
  }
  if (l.kind == Kind::kEnd) said += std::string(l.said);
  return said;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 97;
  const std::string_view log = nodlog::fuzz::AsText(data + 1, size - 1);

  const nodlog::kestrel::ParsedCallerLog whole = nodlog::kestrel::ParseCallerLog(log, 1);
  nodlog::kestrel::CallerLogParser parser(1);
  std::vector<Call> calls;
  for (size_t end = log.size(); end > 0;) {
    const size_t start = end > piece ? end - piece : 0;
    parser.AddEarlier(log.substr(start, end - start));
    for (auto& c : parser.TakeCalls()) calls.push_back(c);
    end = start;
  }
  parser.AtStart();
  for (auto& c : parser.TakeCalls()) calls.push_back(c);

  Require(calls.size() == whole.calls.size(), "pieces give another number of calls");
  Require(parser.Skipped() == whole.skipped, "pieces give another count of lines skipped");
  int on_line = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    Require(Said(c) == Said(whole.calls[i]), "pieces give another call: " + Said(c));
    Require(nodlog::kestrel::ParseCallDate(nodlog::kestrel::DateText(c.date)).has_value(),
            "a call on no real day: " + Said(c));
    Require(IsTimeOfDay(c.time_on), "a time on that is no time of day: " + Said(c));
    Require(c.time_off.empty() || IsTimeOfDay(c.time_off), "a time off that is none: " + Said(c));
    Require(!c.name.empty(), "a call without a name");
    Require(c.minutes >= -1, "minutes below -1");
    Require((c.end == Call::End::kNormal || c.end == Call::End::kOther) == !c.time_off.empty(),
            "an end without a time off, or a time off without an end: " + Said(c));
    if (c.end == Call::End::kOnLine) {
      Require(i == 0, "an older call on line: " + Said(c));
      ++on_line;
    }
  }
  Require(on_line <= 1, "more than one call on line");

  // Each line read at the fixed places of PCBoard's records as the general reading reads it.
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(start, end - start);
    Require(Read(line, nodlog::kestrel::ReadCallerLogRecord) ==
                Read(line, nodlog::kestrel::ReadCallerLogLine),
            "the fixed places read another line: " + std::string(line));
    start = end + 1;
  }
  return 0;
}
