#include "kestrel/views/call_activity.h"

#include <algorithm>
#include <vector>

#include "kestrel/reading/cp437.h"

namespace nodlog::kestrel {
namespace {

using Json = nlohmann::ordered_json;
using Ended = CallerLogDetail::Ended;

Json Number(int64_t n) { return n < 0 ? Json() : Json(n); }

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Ending EndingOf(Call::End end, const CallActivity& activity) {
  switch (activity.ended) {
    case Ended::kCarrierLost:
      return kCarrierLost;
    case Ended::kInactivity:
      return kInactivity;
    case Ended::kTimeLimit:
      return kTimeLimit;
    case Ended::kAutomaticLogoff:
      return kAutomaticLogoff;
    case Ended::kNotSaid:
      break;
  }
  switch (end) {
    case Call::End::kNormal:
      return kNormalEnd;
    case Call::End::kOther:
      return kOtherEnd;
    case Call::End::kOnLine:
      return kStillOnLine;
    case Call::End::kNone:
      return kNoEnd;
  }
  return kNoEnd;
}

std::string_view EndingKey(Ending ending) {
  static constexpr std::array<std::string_view, kEndings> kKeys = {
      "normal",           "carrier_lost", "inactivity", "time_limit",
      "automatic_logoff", "other",        "on_line",    "none"};
  return kKeys[ending];
}

std::string_view EndingLabel(Ending ending) {
  static constexpr std::array<std::string_view, kEndings> kLabels = {"normal log-off",
                                                                     "carrier lost",
                                                                     "keyboard time expired",
                                                                     "time limit exceeded",
                                                                     "automatic logoff",
                                                                     "other end",
                                                                     "on line",
                                                                     "no log-off in the log"};
  return kLabels[ending];
}

std::string ActivityMarks(const CallActivity& a) {
  bool door = !a.doors.empty();
  return std::string{a.Uploads() > 0 ? 'U' : ' ', a.Downloads() > 0 ? 'D' : ' ',
                     a.messages + a.comments > 0 ? 'M' : ' ', door ? 'O' : ' '};
}

std::string BulletinMarks(const CallActivity& a) {
  return std::string{a.Uploads() > 0 ? 'U' : '-', a.Downloads() > 0 ? 'D' : '-',
                     a.messages + a.comments > 0 ? 'M' : '-'};
}

std::string ActivityText(const CallActivity& a) {
  std::vector<std::string> parts;
  if (!a.connect.empty()) parts.push_back(a.connect);
  if (a.caller_number >= 0) parts.push_back("caller " + std::to_string(a.caller_number));
  if (a.security >= 0) parts.push_back("security " + std::to_string(a.security));
  if (!a.conferences.empty()) {
    std::string joined = "joined";
    for (size_t i = 0; i < a.conferences.size(); ++i) {
      const auto& c = a.conferences[i];
      joined += (i == 0 ? " " : ", ") + c.name;
      if (c.number >= 0) joined += " (" + std::to_string(c.number) + ")";
    }
    parts.push_back(joined);
  }
  for (const auto& t : a.transfers) {
    std::string said = std::string(t.upload ? "uploaded " : "downloaded ") + t.file + " (" +
                       (t.completed ? "" : "aborted, ") + t.protocol;
    if (t.errors >= 0) said += ", " + Plural(t.errors, "error", "errors");
    if (t.cps >= 0) said += ", " + std::to_string(t.cps) + " cps";
    parts.push_back(said + ")");
  }
  for (const auto& b : a.batches) {
    std::string said = std::string(b.upload ? "batch up" : "batch down");
    if (b.files >= 0) said += " " + Plural(b.files, "file", "files");
    if (b.bytes >= 0) said += " " + Plural(b.bytes, "byte", "bytes");
    if (b.cps >= 0) said += " " + std::to_string(b.cps) + " cps";
    parts.push_back(said);
  }
  for (const auto& d : a.doors) {
    std::string said = "door " + d.name;
    if (d.minutes >= 0) said += " " + Plural(d.minutes, "minute", "minutes");
    if (d.back.empty()) said += " (no return)";
    parts.push_back(said);
  }
  if (a.messages > 0) parts.push_back(Plural(a.messages, "message", "messages"));
  if (a.comments > 0) parts.push_back(Plural(a.comments, "comment", "comments"));
  if (a.ended != Ended::kNotSaid) {
    parts.emplace_back(EndingLabel(EndingOf(Call::End::kNone, a)));
  }
  if (a.unknown > 0)
    parts.push_back(Plural(a.unknown, "line not understood", "lines not understood"));
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
  return text;
}

Json ActivityJson(const CallActivity& a, bool for_callers) {
  Json conferences = Json::array();
  for (const auto& c : a.conferences) {
    conferences.push_back({{"name", Cp437ToText(c.name)}, {"number", Number(c.number)}});
  }
  Json downloads = Json::array();
  Json uploads = Json::array();
  for (const auto& t : a.transfers) {
    (t.upload ? uploads : downloads)
        .push_back({{"file", Cp437ToText(t.file)},
                    {"protocol", Cp437ToText(t.protocol)},
                    {"completed", t.completed},
                    {"batch", t.batch},
                    {"errors", Number(t.errors)},
                    {"cps", Number(t.cps)}});
  }
  Json batches = Json::array();
  for (const auto& b : a.batches) {
    batches.push_back({{"direction", b.upload ? "upload" : "download"},
                       {"files", Number(b.files)},
                       {"bytes", Number(b.bytes)},
                       {"cps", Number(b.cps)}});
  }
  Json doors = Json::array();
  for (const auto& d : a.doors) {
    doors.push_back({{"name", Cp437ToText(d.name)},
                     {"opened", d.opened.empty() ? Json() : Json(d.opened)},
                     {"back", d.back.empty() ? Json() : Json(d.back)},
                     {"minutes", Number(d.minutes)}});
  }
  const std::string_view ended = EndedKey(a.ended);
  Json activity = Json::object();
  if (!for_callers) {
    activity["connect"] = a.connect.empty() ? Json() : Json(Cp437ToText(a.connect));
    activity["caller_number"] = Number(a.caller_number);
    activity["security"] = Number(a.security);
  }
  activity.update(Json{{"conferences", conferences},
                       {"downloads", downloads},
                       {"uploads", uploads},
                       {"batches", batches},
                       {"doors", doors},
                       {"messages", a.messages},
                       {"comments", a.comments},
                       {"ended_by", ended.empty() ? Json() : Json(std::string(ended))},
                       {"lines_not_understood", a.unknown}});
  return activity;
}

int64_t BatchBytes(const CallActivity& a, bool upload) {
  int64_t bytes = -1;
  for (const auto& b : a.batches) {
    if (b.upload == upload && b.bytes >= 0) bytes = std::max<int64_t>(bytes, 0) + b.bytes;
  }
  return bytes;
}

std::string TransferredFiles(const CallActivity& a, bool upload) {
  std::string files;
  for (const auto& t : a.transfers) {
    if (t.upload == upload && t.completed) files += (files.empty() ? "" : ";") + t.file;
  }
  return files;
}

}  // namespace nodlog::kestrel
