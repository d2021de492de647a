// A small JSON reader for the tests of the decoder's listings: enough to walk them, strict
// enough that a listing which is not one JSON value fails to read.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace job_test {

// Reads JSON text into a tree of Json nodes by recursive descent. JsonReader moves one position
// through the text: Value picks the kind from the next character and calls itself for members and
// elements, while String, Word and Eat step over what they match. A false from any of them ends
// the whole read, and the tree may then be partly filled. Read expects a fresh Json, since
// elements and characters are appended.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // A missing key gives a shared null node, so chained lookups such as j["a"]["b"] need no checks
  // in between.
  const Json& operator[](const std::string& k) const {
    static const Json none;
    auto it = members.find(k);
    return it == members.end() ? none : it->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  // False unless the whole input is one JSON value.
  bool Read(Json* out) { return Value(out) && (Space(), p_ == s_.size()); }

 private:
  void Space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
      ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < s_.size() && s_[p_] == c) return ++p_, true;
    return false;
  }
  bool Word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s_.compare(p_, n, w) != 0) return false;
    p_ += n;
    return true;
  }
  bool String(std::string* out) {
    if (!Eat('"')) return false;
    while (p_ < s_.size() && s_[p_] != '"') {
      char c = s_[p_++];
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      char e = s_[p_++];
      if (e == 'u') {
        if (p_ + 4 > s_.size()) return false;
        *out += static_cast<char>(std::stoi(s_.substr(p_, 4), nullptr, 16));
        p_ += 4;
      } else if (e == '"' || e == '\\' || e == '/') {
        *out += e;
      } else {
        return false;
      }
    }
    return Eat('"');
  }
  bool Value(Json* v) {
    Space();
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (c == '{') {
      ++p_;
      v->kind = Json::kObject;
      // The empty case is taken first because the loop demands a member after each comma, which
      // also makes {"a":1,} fail.
      if (Eat('}')) return true;
      do {
        std::string key;
        Json member;
        if (!String(&key) || !Eat(':') || !Value(&member)) return false;
        // A repeated key keeps its last value.
        v->members[key] = member;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++p_;
      v->kind = Json::kArray;
      if (Eat(']')) return true;
      do {
        v->items.emplace_back();
        if (!Value(&v->items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return v->kind = Json::kString, String(&v->text);
    if (Word("null")) return true;
    if (Word("true") || Word("false")) return v->kind = Json::kBool, true;
    size_t used = 0;
    try {
      // stod throws when no number starts here; otherwise `used` is the count of characters to
      // step over, 2 for "12,3", leaving the comma for the caller.
      v->number = std::stod(s_.substr(p_), &used);
    } catch (...) {
      return false;
    }
    p_ += used;
    v->kind = Json::kNumber;
    return used > 0;
  }
  // Held by reference: the text must outlive the reader.
  const std::string& s_;
  size_t p_ = 0;
};

}  // namespace job_test
