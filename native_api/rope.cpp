#include "native_api/rope.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvex::native_api {

struct RopeNode {
  std::uint64_t bytes = 0;
  std::uint64_t chars = 0;
  std::uint64_t breaks = 0;
  int height = 0;  // leaves are 0
  RopeTree left, right;
  std::string text;  // leaves only
  bool isLeaf() const { return !left; }
};

namespace {

bool isLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

std::uint64_t countChars(std::string_view s) {
  std::uint64_t n = 0;
  for (char c : s) n += isLead(c) ? 1 : 0;
  return n;
}

int heightOf(const RopeTree& t) { return t ? t->height : -1; }

RopeTree leaf(std::string text) {
  if (text.empty()) return nullptr;
  auto n = std::make_shared<RopeNode>();
  n->bytes = text.size();
  n->chars = countChars(text);
  n->breaks = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  n->text = std::move(text);
  return n;
}

RopeTree node(RopeTree l, RopeTree r) {
  if (!l) return r;
  if (!r) return l;
  auto n = std::make_shared<RopeNode>();
  n->bytes = l->bytes + r->bytes;
  n->chars = l->chars + r->chars;
  n->breaks = l->breaks + r->breaks;
  n->height = 1 + std::max(l->height, r->height);
  n->left = std::move(l);
  n->right = std::move(r);
  return n;
}

// Joins two trees whose heights differ by at most two into a balanced one.
RopeTree balance(const RopeTree& l, const RopeTree& r) {
  const int hl = heightOf(l), hr = heightOf(r);
  if (hl > hr + 1) {
    if (heightOf(l->left) >= heightOf(l->right)) return node(l->left, node(l->right, r));
    return node(node(l->left, l->right->left), node(l->right->right, r));
  }
  if (hr > hl + 1) {
    if (heightOf(r->right) >= heightOf(r->left)) return node(node(l, r->left), r->right);
    return node(node(l, r->left->left), node(r->left->right, r->right));
  }
  return node(l, r);
}

// Appends a small leaf to the rightmost leaf of `t` when it fits; heights
// stay the same. Empty when it does not fit.
RopeTree mergeIntoRight(const RopeTree& t, const RopeTree& small) {
  if (t->isLeaf()) {
    if (t->bytes + small->bytes > kRopeLeafMax) return nullptr;
    return leaf(t->text + small->text);
  }
  RopeTree r = mergeIntoRight(t->right, small);
  return r ? node(t->left, r) : nullptr;
}

RopeTree mergeIntoLeft(const RopeTree& t, const RopeTree& small) {
  if (t->isLeaf()) {
    if (t->bytes + small->bytes > kRopeLeafMax) return nullptr;
    return leaf(small->text + t->text);
  }
  RopeTree l = mergeIntoLeft(t->left, small);
  return l ? node(l, t->right) : nullptr;
}

RopeTree join(const RopeTree& a, const RopeTree& b) {
  if (!a) return b;
  if (!b) return a;
  if (b->isLeaf() && b->bytes < kRopeLeafMax / 2) {
    if (RopeTree m = mergeIntoRight(a, b)) return m;
  }
  if (a->isLeaf() && a->bytes < kRopeLeafMax / 2) {
    if (RopeTree m = mergeIntoLeft(b, a)) return m;
  }
  const int ha = a->height, hb = b->height;
  if (ha > hb + 1) return balance(a->left, join(a->right, b));
  if (hb > ha + 1) return balance(join(a, b->left), b->right);
  return node(a, b);
}

// Splits at a byte offset that lies on a character boundary.
std::pair<RopeTree, RopeTree> split(const RopeTree& t, std::uint64_t at) {
  if (!t) return {nullptr, nullptr};
  if (at == 0) return {nullptr, t};
  if (at >= t->bytes) return {t, nullptr};
  if (t->isLeaf()) return {leaf(t->text.substr(0, at)), leaf(t->text.substr(at))};
  if (at <= t->left->bytes) {
    auto [ll, lr] = split(t->left, at);
    return {ll, join(lr, t->right)};
  }
  auto [rl, rr] = split(t->right, at - t->left->bytes);
  return {join(t->left, rl), rr};
}

// Cuts UTF-8 text into leaves at character boundaries.
std::vector<RopeTree> leavesOf(std::string_view s) {
  std::vector<RopeTree> out;
  out.reserve(s.size() / kRopeLeafMax + 1);
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = std::min(s.size(), at + kRopeLeafMax);
    while (end < s.size() && end > at && !isLead(s[end])) --end;
    if (end == at) end = std::min(s.size(), at + kRopeLeafMax);
    out.push_back(leaf(std::string(s.substr(at, end - at))));
    at = end;
  }
  return out;
}

RopeTree build(const std::vector<RopeTree>& leaves, std::size_t lo, std::size_t hi) {
  if (lo >= hi) return nullptr;
  if (hi - lo == 1) return leaves[lo];
  const std::size_t mid = lo + (hi - lo) / 2;
  return node(build(leaves, lo, mid), build(leaves, mid, hi));
}

RopeTree fromText(std::string_view s) {
  auto leaves = leavesOf(s);
  return build(leaves, 0, leaves.size());
}

// Byte offset of scalar `k` inside a leaf's text.
std::size_t byteInLeaf(const std::string& s, std::uint64_t k) {
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    if (isLead(s[i])) {
      if (k == 0) return i;
      --k;
    }
  }
  return s.size();
}

class LeafCursor {
 public:
  explicit LeafCursor(const RopeTree& t) {
    if (t) stack_.push_back(t.get());
  }
  // The next leaf's text, or empty at the end.
  std::string_view next() {
    while (!stack_.empty()) {
      const RopeNode* n = stack_.back();
      stack_.pop_back();
      if (n->isLeaf()) return n->text;
      stack_.push_back(n->right.get());
      stack_.push_back(n->left.get());
    }
    return {};
  }

 private:
  std::vector<const RopeNode*> stack_;
};

bool checkBalanced(const RopeTree& t) {
  if (!t) return true;
  if (t->isLeaf()) return t->height == 0 && t->bytes == t->text.size() && t->bytes > 0;
  if (!t->left || !t->right) return false;
  if (std::abs(t->left->height - t->right->height) > 1) return false;
  if (t->height != 1 + std::max(t->left->height, t->right->height)) return false;
  if (t->bytes != t->left->bytes + t->right->bytes || t->chars != t->left->chars + t->right->chars ||
      t->breaks != t->left->breaks + t->right->breaks) {
    return false;
  }
  return checkBalanced(t->left) && checkBalanced(t->right);
}

}  // namespace

bool validUtf8(std::string_view s) { return firstInvalidUtf8(s) == std::string_view::npos; }

std::size_t firstInvalidUtf8(std::string_view s) {
  const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
  const auto* p = begin;
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return static_cast<std::size_t>(p - begin);
    }
    if (end - p <= n) return static_cast<std::size_t>(p - begin);
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return static_cast<std::size_t>(p - begin);
      cp = cp << 6 | (p[i] & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return static_cast<std::size_t>(p - begin);
    }
    p += n + 1;
  }
  return std::string_view::npos;
}

Rope::Rope(std::string_view text) : root_(fromText(text)) {}

std::uint64_t Rope::lenBytes() const { return root_ ? root_->bytes : 0; }
std::uint64_t Rope::lenChars() const { return root_ ? root_->chars : 0; }
std::uint64_t Rope::lenLines() const { return (root_ ? root_->breaks : 0) + 1; }

std::uint64_t Rope::byteOfChar(std::uint64_t pos) const {
  if (!root_ || pos >= root_->chars) return lenBytes();
  std::uint64_t bytes = 0;
  const RopeNode* n = root_.get();
  while (!n->isLeaf()) {
    if (pos < n->left->chars) {
      n = n->left.get();
    } else {
      pos -= n->left->chars;
      bytes += n->left->bytes;
      n = n->right.get();
    }
  }
  return bytes + byteInLeaf(n->text, pos);
}

std::uint64_t Rope::charToLine(std::uint64_t pos) const {
  if (!root_) return 0;
  if (pos >= root_->chars) return root_->breaks;
  std::uint64_t line = 0;
  const RopeNode* n = root_.get();
  while (!n->isLeaf()) {
    if (pos < n->left->chars) {
      n = n->left.get();
    } else {
      pos -= n->left->chars;
      line += n->left->breaks;
      n = n->right.get();
    }
  }
  const std::size_t b = byteInLeaf(n->text, pos);
  return line + static_cast<std::uint64_t>(std::count(n->text.begin(), n->text.begin() + static_cast<long>(b), '\n'));
}

std::uint64_t Rope::lineToChar(std::uint64_t line) const {
  if (line == 0 || !root_) return 0;
  if (line > root_->breaks) return root_->chars;
  // The position after the line-th break.
  std::uint64_t k = line;
  std::uint64_t chars = 0;
  const RopeNode* n = root_.get();
  while (!n->isLeaf()) {
    if (k <= n->left->breaks) {
      n = n->left.get();
    } else {
      k -= n->left->breaks;
      chars += n->left->chars;
      n = n->right.get();
    }
  }
  for (char c : n->text) {
    if (isLead(c)) ++chars;
    if (c == '\n' && --k == 0) break;
  }
  return chars;
}

namespace {

// Appends the bytes [from, to) of `t` to `out`, visiting only the leaves
// that hold them.
void appendBytes(const RopeNode* t, std::uint64_t from, std::uint64_t to, std::string& out) {
  if (t == nullptr || from >= to) return;
  if (t->isLeaf()) {
    out.append(t->text, from, to - from);
    return;
  }
  const std::uint64_t split = t->left->bytes;
  if (from < split) appendBytes(t->left.get(), from, std::min(to, split), out);
  if (to > split) appendBytes(t->right.get(), from > split ? from - split : 0, to - split, out);
}

}  // namespace

std::string Rope::slice(std::uint64_t start, std::uint64_t end) const {
  if (end <= start) return {};
  const std::uint64_t from = byteOfChar(start), to = byteOfChar(end);
  std::string out;
  out.reserve(to - from);
  appendBytes(root_.get(), from, to, out);
  return out;
}

std::string Rope::line(std::uint64_t i) const {
  const std::uint64_t count = lenLines();
  if (i >= count) return {};
  const std::uint64_t start = lineToChar(i);
  const std::uint64_t end = i + 1 < count ? lineToChar(i + 1) - 1 : lenChars();
  return slice(start, end);
}

std::vector<std::string> Rope::lines(std::uint64_t startLine, std::uint64_t endLine) const {
  endLine = std::min(endLine, lenLines());
  if (endLine <= startLine) return {};
  const std::uint64_t start = lineToChar(startLine);
  const std::uint64_t end = endLine < lenLines() ? lineToChar(endLine) - 1 : lenChars();
  const std::string text = slice(start, end);
  std::vector<std::string> out;
  out.reserve(endLine - startLine);
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

std::string Rope::text() const {
  std::string out;
  out.reserve(lenBytes());
  forEachChunk([&](std::string_view s) {
    out.append(s);
    return true;
  });
  return out;
}

std::optional<char32_t> Rope::charAt(std::uint64_t pos) const {
  if (pos >= lenChars()) return std::nullopt;
  const std::string s = slice(pos, pos + 1);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (s.size() == 1) return p[0];
  char32_t cp = p[0] & (0xFF >> (s.size() + 1));
  for (std::size_t i = 1; i < s.size(); ++i) cp = cp << 6 | (p[i] & 0x3F);
  return cp;
}

void Rope::insert(std::uint64_t pos, std::string_view text) {
  if (text.empty()) return;
  auto [l, r] = split(root_, byteOfChar(pos));
  root_ = join(join(l, fromText(text)), r);
}

void Rope::remove(std::uint64_t start, std::uint64_t end) {
  if (end <= start || start >= lenChars()) return;
  const std::uint64_t from = byteOfChar(start), to = byteOfChar(end);
  auto [l, rest] = split(root_, from);
  auto [mid, r] = split(rest, to - from);
  (void)mid;
  root_ = join(l, r);
}

bool Rope::sameText(const Rope& other, std::uint64_t spliceStart, std::uint64_t spliceLength,
                    std::string_view spliceText) const {
  Rope spliced = *this;
  if (spliceLength > 0) spliced.remove(spliceStart, spliceStart + spliceLength);
  if (!spliceText.empty()) spliced.insert(spliceStart, spliceText);
  if (spliced.root_ == other.root_) return true;
  if (spliced.lenBytes() != other.lenBytes() || spliced.lenChars() != other.lenChars()) return false;
  LeafCursor a(spliced.root_), b(other.root_);
  std::string_view x = a.next(), y = b.next();
  while (!x.empty() && !y.empty()) {
    const std::size_t n = std::min(x.size(), y.size());
    if (std::memcmp(x.data(), y.data(), n) != 0) return false;
    x.remove_prefix(n);
    y.remove_prefix(n);
    if (x.empty()) x = a.next();
    if (y.empty()) y = b.next();
  }
  return x.empty() && y.empty();
}

void Rope::forEachChunkImpl(const RopeTree& t, bool (*fn)(void*, std::string_view), void* ctx) {
  LeafCursor cursor(t);
  for (std::string_view s = cursor.next(); !s.empty(); s = cursor.next()) {
    if (!fn(ctx, s)) return;
  }
}

bool Rope::isBalanced() const { return checkBalanced(root_); }
int Rope::height() const { return heightOf(root_); }

}  // namespace quorvex::native_api
