/*
 * Expat callbacks turn the document bytes into flat arrays of nodes, names and attributes that
 * refer to each other by 32-bit index. XMLTree::parse creates the parser, points the callbacks at
 * a builder on its own stack, and hands the tree out only if expat accepted the whole input.
 * XMLNode's methods then read those arrays through a tree pointer and an index. A handle, and the
 * string views it returns, therefore hold good only while the tree lives on at the same address.
 */
#include "gp/XMLTree.h"

#include "gp/TextBits.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <unordered_map>

namespace fv {

// The delegate of the expat parser: a stack of open elements over the flat node array.
struct XMLTreeBuilder {
    XMLTree tree;
    XMLTree::Limits limits;
    std::vector<uint32_t> stack;
    std::unordered_map<std::string, uint32_t> nameIndex;
    XML_Parser parser = nullptr;

    void start(const char* name, const char** attributes) {
        // The stack holds the open ancestors, so a maxDepth of 256 lets 256 elements nest and
        // refuses the next one inside them. Stopping with XML_FALSE cannot be resumed and makes
        // XML_Parse report an error, so a document over a limit yields no tree rather than a
        // truncated one.
        if (stack.size() >= limits.maxDepth || tree.nodes_.size() >= limits.maxElements) {
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        XMLTree::Node node;
        // Each distinct name is stored once. The index offered here is used only for a new name,
        // and the name must then be appended at once to keep index and array in step.
        auto [it, added] = nameIndex.try_emplace(name, uint32_t(tree.names_.size()));
        if (added) tree.names_.emplace_back(name);
        node.name = it->second;
        node.attributesBegin = uint32_t(tree.attributes_.size());
        for (const char** a = attributes; a[0] != nullptr; a += 2)
            tree.attributes_.emplace_back(a[0], a[1]);
        node.attributesCount = uint32_t(tree.attributes_.size()) - node.attributesBegin;

        const auto index = uint32_t(tree.nodes_.size());
        if (!stack.empty()) {
            // This reference must not be used after the push_back below, which may move the whole
            // array.
            XMLTree::Node& parent = tree.nodes_[stack.back()];
            if (parent.lastChild == XMLTree::kNone)
                parent.firstChild = index;
            else
                tree.nodes_[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        tree.nodes_.push_back(std::move(node));
        stack.push_back(index);
    }

    void end() {
        // Expat may still deliver the end of an empty element after a stop, so the stack can
        // already be empty here.
        if (!stack.empty()) stack.pop_back();
    }

    // Expat hands over character data and CDATA content alike, as UTF-8 with references replaced.
    void characters(const char* s, int length) {
        // Expat may deliver one run of text in several calls, hence the append. Text around
        // children is joined: "<a>x<b/>y</a>" gives "xy" for a.
        if (!stack.empty()) tree.nodes_[stack.back()].text.append(s, size_t(length));
    }
};

namespace {

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<XMLTreeBuilder*>(user)->start(name, attributes);
}
void XMLCALL onEnd(void* user, const XML_Char*) {
    static_cast<XMLTreeBuilder*>(user)->end();
}
void XMLCALL onCharacters(void* user, const XML_Char* s, int length) {
    static_cast<XMLTreeBuilder*>(user)->characters(s, length);
}

} // namespace

std::optional<XMLTree> XMLTree::parse(std::span<const uint8_t> document, Limits limits) {
    // XML_Parse takes the length as an int.
    if (document.size() > size_t(INT_MAX)) return std::nullopt;
    XMLTreeBuilder builder;
    builder.limits = limits;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) return std::nullopt;
    builder.parser = parser.get();
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    const auto status = XML_Parse(parser.get(), reinterpret_cast<const char*>(document.data()),
                                  int(document.size()), XML_TRUE);
    if (status != XML_STATUS_OK || builder.tree.nodes_.empty()) return std::nullopt;
    // A member is not moved implicitly on return, and XMLTree cannot be copied.
    return std::move(builder.tree);
}

std::string_view XMLNode::name() const {
    if (!tree_) return {};
    return tree_->names_[tree_->nodes_[index_].name];
}

std::optional<std::string_view> XMLNode::attribute(std::string_view key) const {
    if (!tree_) return std::nullopt;
    const XMLTree::Node& n = tree_->nodes_[index_];
    for (uint32_t i = 0; i < n.attributesCount; ++i) {
        const auto& [k, v] = tree_->attributes_[n.attributesBegin + i];
        if (k == key) return std::string_view(v);
    }
    return std::nullopt;
}

std::string_view XMLNode::text() const {
    if (!tree_) return {};
    return tree_->nodes_[index_].text;
}

XMLNode XMLNode::first(std::string_view name) const {
    if (!tree_) return {};
    for (uint32_t c = tree_->nodes_[index_].firstChild; c != XMLTree::kNone; c = tree_->nodes_[c].nextSibling)
        if (tree_->names_[tree_->nodes_[c].name] == name) return XMLNode(tree_, c);
    return {};
}

std::vector<XMLNode> XMLNode::all(std::string_view name) const {
    std::vector<XMLNode> result;
    if (!tree_) return result;
    for (uint32_t c = tree_->nodes_[index_].firstChild; c != XMLTree::kNone; c = tree_->nodes_[c].nextSibling)
        if (tree_->names_[tree_->nodes_[c].name] == name) result.push_back(XMLNode(tree_, c));
    return result;
}

XMLNode XMLNode::at(std::initializer_list<std::string_view> path) const {
    XMLNode node = *this;
    for (std::string_view step : path) {
        if (!node) return {};
        node = node.first(step);
    }
    return node;
}

std::vector<int> XMLNode::numbers() const {
    std::vector<int> result;
    // Pieces that are not integers leave no gap: "1 x 3" gives 1 and 3, so positions in the result
    // need not match positions in the text.
    for (std::string_view piece : textbits::splitWhitespace(text()))
        if (auto v = textbits::parseInt(piece)) result.push_back(*v);
    return result;
}

} // namespace fv
