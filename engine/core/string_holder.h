#pragma once
// A text held twice: as a std::string and as a separately allocated zero-terminated copy, for
// calls that need a char pointer (file opening, thrown failure texts).

#include <memory>
#include <string>

class string_holder {
public:
    explicit string_holder(const std::string& s = std::string()) { assign(s); }
    explicit string_holder(const char* s) { assign(s); }
    string_holder(const string_holder& other) { assign(other.text_); }
    string_holder& operator=(const string_holder& other);

    // Both keep the invariant: chars() is exactly text() followed by one zero byte.
    void assign(const std::string& s);
    void assign(const char* s);

    // Valid until the holder is changed or destroyed.
    const char* c_str() const { return chars_.get(); }
    const std::string& text() const { return text_; }

private:
    std::unique_ptr<char[]> chars_;
    std::string text_;
};

bool operator==(const string_holder& a, const string_holder& b);
bool operator!=(const string_holder& a, const string_holder& b);
bool operator<(const string_holder& a, const string_holder& b);
bool operator<=(const string_holder& a, const string_holder& b);
bool operator>(const string_holder& a, const string_holder& b);
bool operator>=(const string_holder& a, const string_holder& b);
