// RareText: a text field most bookmarks leave empty.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// A text held apart from its owner, so that an empty one costs a pointer instead of a whole
// string: nodes of big trees are many, and most have no description, keyword or feed. Reads as
// the std::string it holds. Once made, the string stays when cleared, to be filled again.
class RareText {
public:
    RareText() = default;
    RareText(const RareText& other) { *this = other; }
    RareText(RareText&&) noexcept = default;
    RareText& operator=(const RareText& other) {
        if (this != &other) {
            assign(other.Get());
        }
        return *this;
    }
    RareText& operator=(RareText&&) noexcept = default;
    RareText& operator=(std::string_view value) {
        assign(value);
        return *this;
    }
    RareText& operator=(const char* value) {
        assign(value);
        return *this;
    }
    RareText& operator=(std::string&& value) {
        if (text) {
            *text = std::move(value);
        } else if (!value.empty()) {
            text = std::make_unique<std::string>(std::move(value));
        }
        return *this;
    }

    const std::string& Get() const { return text ? *text : Empty(); }
    operator const std::string&() const { return Get(); }
    operator std::string_view() const { return Get(); }

    bool empty() const { return !text || text->empty(); }
    size_t size() const { return text ? text->size() : 0; }
    void clear() {
        if (text) {
            text->clear();
        }
    }
    void assign(std::string_view value) {
        if (text) {
            text->assign(value);
        } else if (!value.empty()) {
            text = std::make_unique<std::string>(value);
        }
    }
    // The string itself, made if there was none, for code that fills a std::string.
    std::string& Mutable() {
        if (!text) {
            text = std::make_unique<std::string>();
        }
        return *text;
    }

    friend bool operator==(const RareText& a, const RareText& b) { return a.Get() == b.Get(); }
    friend bool operator==(const RareText& a, std::string_view b) { return a.Get() == b; }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }

    std::unique_ptr<std::string> text;
};
