// Test doubles for the small seams: each records what it was asked and can
// be told to fail.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "seams/beeper.h"
#include "seams/clipboard.h"
#include "seams/device_notifier.h"
#include "seams/log_sink.h"
#include "seams/message_box.h"
#include "seams/settings_store.h"
#include "seams/trace_sink.h"

namespace vex::test {

// Keeps in memory what the program would send to its message box, beeper, trace, log, clipboard,
// settings and device notifier. Calls through the interfaces append to or overwrite public
// members, which a test reads directly or fills beforehand. The log, settings and notifier also
// have flags that a test sets to make calls return false.
class RecordingMessageBox final : public MessageBox {
public:
    void Show(const std::string& text) override {
        texts.push_back(text);
        // Keeps both vectors the same length, so details[i] belongs to texts[i] even when Show and
        // ShowDetailed calls are mixed.
        details.emplace_back();
    }
    void ShowDetailed(const std::string& text, const std::string& detail) override {
        texts.push_back(text);
        details.push_back(detail);
    }
    void WithdrawPortError() override { ++withdrawn; }
    int withdrawn = 0;
    std::vector<std::string> texts;
    // The advice shown under each text, empty where there was none.
    std::vector<std::string> details;
};

class RecordingBeeper final : public Beeper {
public:
    struct Tone {
        int frequencyHz;
        int durationMs;
    };
    void Beep(int frequencyHz, int durationMs) override { tones.push_back({frequencyHz, durationMs}); }
    std::vector<Tone> tones;
};

class RecordingTrace final : public TraceSink {
public:
    bool Shown() const override { return shown; }
    // Copies the view into a string of its own, so the line outlives the caller's buffer. Shown is
    // not consulted here: a line added while hidden is still recorded.
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    void AddPlainLine(std::string_view line) override { lines.emplace_back(line); }
    void SetStatus(std::string_view text) override {
        status = text;
        // Counts calls, not changes, so setting the same text twice gives 2.
        ++statusSets;
    }
    bool shown = true;
    std::vector<std::string> lines;  // numbered and plain, in order
    std::string status;
    int statusSets = 0;
};

class RecordingLog final : public LogSink {
public:
    bool Open(const std::string& p, const FileId& k) override {
        // Recorded before the failure check, so a refused Open still shows which id it was given,
        // while path and open keep their old values.
        keep = k;
        if (failOpen) return false;
        path = p;
        open = true;
        return true;
    }
    bool WriteAndFlush(uint8_t ch) override {
        // Nothing here clears the flag: writes go on failing until the test resets it, and the
        // refused bytes are not stored.
        if (failNext) return false;
        bytes.push_back(static_cast<char>(ch));
        return true;
    }
    void Close() override {
        // Open does not reset this, so it stays true after a reopening; open tells the present
        // state.
        closed = true;
        open = false;
    }
    std::string path;
    FileId keep;
    std::string bytes;
    bool failOpen = false;
    bool failNext = false;
    bool open = false;
    bool closed = false;
};

class FakeClipboard final : public Clipboard {
public:
    std::string Text() override { return text; }
    void SetText(const std::string& utf8) override { text = utf8; }
    std::string SelectionText() override { return selection; }
    void SetSelectionText(const std::string& utf8) override { selection = utf8; }
    std::string text;
    std::string selection;
};

class MemorySettings final : public SettingsStore {
public:
    std::optional<int32_t> ReadInteger(const std::string& name) override {
        auto it = values.find(name);
        // A missing name and a value of the other type both read as nullopt. The type check comes
        // first because std::get throws on a mismatch.
        if (it == values.end() || !std::holds_alternative<int32_t>(it->second)) return std::nullopt;
        return std::get<int32_t>(it->second);
    }
    std::optional<std::string> ReadString(const std::string& name) override {
        auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
        return std::get<std::string>(it->second);
    }
    bool WriteInteger(const std::string& name, int32_t value) override {
        if (failWrites) return false;
        // Replaces a string stored under the same name too, after which ReadString finds nothing
        // there.
        values[name] = value;
        return true;
    }
    bool WriteString(const std::string& name, const std::string& value) override {
        if (failWrites) return false;
        values[name] = value;
        return true;
    }
    std::map<std::string, std::variant<int32_t, std::string>> values;
    bool failWrites = false;
};

// Calls back only when the test says a device came or went.
class FakeDeviceNotifier final : public DeviceNotifier {
public:
    bool Start(std::function<void()> onDeviceChange) override {
        if (unavailable) return false;
        callback = std::move(onDeviceChange);
        return true;
    }
    void Change() {
        // Runs the callback synchronously. Before a successful Start it is empty, and calling an
        // empty std::function would throw.
        if (callback) callback();
    }
    std::function<void()> callback;
    bool unavailable = false;
};

}  // namespace vex::test
