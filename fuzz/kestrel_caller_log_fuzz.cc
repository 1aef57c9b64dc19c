// kestrel callers and stats: the caller-log parser, fed the whole log at once and in pieces
// of a size the input's first byte picks. Both give the same calls and the same count of
// lines skipped, and every call holds a real day, times of day and a name; and each line,
// read at the fixed places of PCBoard's records, reads as the general reading reads it, and
// as the label of a detail record alone says.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_board.h"
#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/caller_log_record.h"
#include "kestrel/reading/detail_record.h"

namespace {

using nodlog::fuzz::Require;
using nodlog::kestrel::Call;
using Kind = nodlog::CallerLogDetail::Kind;

bool IsTimeOfDay(const std::string& t) {
  return t.size() == 5 && t[2] == ':' && t >= "00:00" && t <= "23:59" && t[3] <= '5';
}

std::string ActivitySaid(const nodlog::CallActivity& a) {
  std::string said = a.connect + "|" + std::to_string(a.connect_speed) + " " +
                     std::to_string(a.caller_number) + " " + std::to_string(a.security) + " c";
  for (const auto& c : a.conferences) said += c.name + "(" + std::to_string(c.number) + ")";
  said += " t";
  for (const auto& t : a.transfers) {
    said += t.file + "/" + t.protocol + std::to_string(t.upload) + std::to_string(t.completed) +
            std::to_string(t.batch) + std::to_string(t.errors) + "/" + std::to_string(t.cps) + ";";
  }
  for (const auto& b : a.batches) {
    said += " b" + std::to_string(b.upload) + std::to_string(b.files) + "/" +
            std::to_string(b.bytes) + "/" + std::to_string(b.cps);
  }
  for (const auto& d : a.doors)
    said += " d" + d.name + d.opened + d.back + std::to_string(d.minutes);
  return said + " m" + std::to_string(a.messages) + "/" + std::to_string(a.comments) + " e" +
         std::to_string(static_cast<int>(a.ended)) + " u" + std::to_string(a.unknown);
}

std::string Said(const Call& c) {
  return ActivitySaid(c.activity) + " " + std::to_string(c.date.year) + "-" +
         std::to_string(c.date.month) + "-" + std::to_string(c.date.day) + " " + c.time_on + " " +
         c.time_off + " " + std::to_string(c.minutes) + " " + c.name + "|" + c.city + "|" +
         c.speed + " " + std::to_string(static_cast<int>(c.end)) + " " + c.end_text;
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
  if (l.kind == Kind::kDetail) {
    const nodlog::CallerLogDetail& d = l.detail;
    said += std::to_string(static_cast<int>(d.kind)) + "|" + std::string(l.detail_text) + "|" +
            std::string(d.text) + "|" + std::string(d.protocol) + "|" + std::string(d.time) + "|" +
            std::to_string(d.number) + std::to_string(d.upload) + std::to_string(d.completed) +
            std::to_string(d.batch) + std::to_string(d.comment) + "|" + std::to_string(d.errors) +
            " " + std::to_string(d.cps) + " " + std::to_string(d.files) + " " +
            std::to_string(d.bytes) + " " + std::to_string(static_cast<int>(d.ended));
  }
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
  Require(parser.UnknownDetails() == whole.unknown_details,
          "pieces give another count of unknown details");
  int64_t unknown_in_calls = 0;
  for (const Call& c : calls) {
    unknown_in_calls += c.activity.unknown;
    for (const auto& d : c.activity.doors) {
      Require(d.minutes >= -1 && d.minutes < 1440, "door minutes beyond a day: " + Said(c));
    }
  }
  Require(unknown_in_calls <= whole.unknown_details, "calls hold more unknown details");
  Require(parser.FirstUnknownDetails().size() ==
              std::min<size_t>(static_cast<size_t>(whole.unknown_details),
                               nodlog::kestrel::CallerLogParser::kUnknownKept),
          "another number of unknown details kept");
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
    // What a record's label alone says of it (a reader passes over what it does not want by
    // it) is what reading it says, or that it is of no known form.
    if (line.size() == 63) {
      const Kind label = nodlog::kestrel::DetailRecordLabel(line.data());
      if (label != Kind::kUnknown) {
        nodlog::kestrel::CallerLogLine l;
        nodlog::kestrel::ReadCallerLogLine(line, l);
        Require(l.kind == nodlog::kestrel::CallerLogLine::Kind::kDetail &&
                    (l.detail.kind == label || l.detail.kind == Kind::kUnknown),
                "a label says another kind than its line's: " + std::string(line));
      }
    }
    start = end + 1;
  }
  return 0;
}
