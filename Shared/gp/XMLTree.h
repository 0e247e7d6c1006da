// A small element tree built from an XML document with expat: names (prefixes kept, no namespace
// processing), attributes, the character data directly inside each element, and children in order.
// Nodes live in one flat array, so neither building nor freeing a deep document recurses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv {

class XMLTree;

// A handle to one element of an XMLTree. A null handle (false) answers every question with nothing.
class XMLNode {
public:
    XMLNode() = default;
    explicit operator bool() const { return tree_ != nullptr; }
    bool operator==(const XMLNode&) const = default;

    std::string_view name() const;
    std::optional<std::string_view> attribute(std::string_view key) const;
    // All character data directly inside the element (CDATA included), untrimmed.
    std::string_view text() const;
    // The first child with that name.
    XMLNode first(std::string_view name) const;
    // All children with that name, in order.
    std::vector<XMLNode> all(std::string_view name) const;
    // Follows a path of child names, taking the first match at each step.
    XMLNode at(std::initializer_list<std::string_view> path) const;
    // The text split at white space, each piece read as a decimal integer; others left out.
    std::vector<int> numbers() const;
    // The element's place in its tree (stable; useful as a key).
    uint32_t index() const { return index_; }

private:
    friend class XMLTree;
    XMLNode(const XMLTree* tree, uint32_t index) : tree_(tree), index_(index) {}

    const XMLTree* tree_ = nullptr;
    uint32_t index_ = 0;
};

class XMLTree {
public:
    struct Limits {
        uint32_t maxDepth = 256;
        uint32_t maxElements = 4'000'000;
    };

    // The tree of a well-formed document; nothing when it doesn't parse or breaks a limit. External
    // entities are never loaded.
    static std::optional<XMLTree> parse(std::span<const uint8_t> document, Limits limits);
    static std::optional<XMLTree> parse(std::span<const uint8_t> document) {
        return parse(document, Limits{});
    }

    XMLNode root() const { return nodes_.empty() ? XMLNode() : XMLNode(this, 0); }
    size_t size() const { return nodes_.size(); }

    XMLTree(XMLTree&&) = default;
    XMLTree& operator=(XMLTree&&) = default;
    XMLTree(const XMLTree&) = delete; // handles point into the tree
    XMLTree& operator=(const XMLTree&) = delete;

private:
    friend class XMLNode;
    friend struct XMLTreeBuilder;
    XMLTree() = default;

    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        uint32_t name = 0; // into names_
        uint32_t firstChild = kNone, lastChild = kNone, nextSibling = kNone;
        uint32_t attributesBegin = 0, attributesCount = 0;
        std::string text;
    };

    std::vector<Node> nodes_;
    std::vector<std::string> names_;
    std::vector<std::pair<std::string, std::string>> attributes_;
};

} // namespace fv
