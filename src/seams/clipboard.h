// The system clipboard's text, as the paste command reads it and the
// select-and-copy view writes it. GUI thread. Text is UTF-8; turning it into
// the bytes sent to the port is the caller's business.
#pragma once

#include <string>

namespace vex {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empty when the clipboard holds no text.
    virtual std::string Text() = 0;
    virtual void SetText(const std::string& utf8) = 0;
    // The X primary selection: what was last selected, pasted with a middle
    // click. A system without one has it empty and ignores a new one.
    virtual std::string SelectionText() { return {}; }
    virtual void SetSelectionText(const std::string& /*utf8*/) {}
};

class NoClipboard final : public Clipboard {
public:
    std::string Text() override { return {}; }
    void SetText(const std::string&) override {}
};

}  // namespace vex
