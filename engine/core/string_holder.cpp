/*
 * Builds the zero-terminated copy beside the string and compares holders by their string alone.
 */
#include "core/string_holder.h"

#include <cstring>

namespace {
// Lives for the whole process; nothing uses it.
const string_holder empty_holder{std::string()};
}  // namespace

string_holder& string_holder::operator=(const string_holder& other) {
    if (this != &other) assign(other.text_);
    return *this;
}

void string_holder::assign(const std::string& s) {
    const std::size_t length = s.size();
    // Copy first, so that assigning the holder its own text keeps it intact.
    std::unique_ptr<char[]> copy(new char[length + 1]);
    // Zero bytes inside s are copied too, though a reader of c_str() stops at the first.
    std::memcpy(copy.get(), s.data(), length);
    copy[length] = '\0';
    // The array already exists here, so a failed allocation leaves both members as they were.
    text_ = s;
    chars_ = std::move(copy);
}

// s must not be null. It may point into this holder's own chars_, since that array is released
// only by the last statement.
void string_holder::assign(const char* s) {
    const std::size_t length = std::strlen(s);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), s, length);
    copy[length] = '\0';
    text_.assign(copy.get(), length);
    chars_ = std::move(copy);
}

// All six comparisons go by the full length of text(), embedded zero bytes included.
bool operator==(const string_holder& a, const string_holder& b) { return a.text() == b.text(); }
bool operator!=(const string_holder& a, const string_holder& b) { return a.text() != b.text(); }
bool operator<(const string_holder& a, const string_holder& b) { return a.text() < b.text(); }
bool operator<=(const string_holder& a, const string_holder& b) { return a.text() <= b.text(); }
bool operator>(const string_holder& a, const string_holder& b) { return a.text() > b.text(); }
bool operator>=(const string_holder& a, const string_holder& b) { return a.text() >= b.text(); }
