#include "client_supervisor/files/testing/xml_tree.h"

#include "client_supervisor/files/xml_part_stream.h"
#include "client_supervisor/files/xml_utilities.h"

namespace vexo::testing {
namespace {

class TreeBuilder : public XmlPartHandler {
public:
    explicit TreeBuilder(XmlNode &document) { open_.push_back(&document); }
    void startElement(QStringView name, const QXmlStreamAttributes &attributes) override {
        auto node = std::make_unique<XmlNode>();
        node->name = name.toString();
        node->attributes = attributes;
        XmlNode *raw = node.get();
        open_.back()->children.push_back(std::move(node));
        open_.push_back(raw);
    }
    void endElement() override {
        if (open_.size() > 1) open_.pop_back();
    }
    void characters(QStringView text) override {
        auto node = std::make_unique<XmlNode>();
        node->isElement = false;
        node->text = text.toString();
        open_.back()->children.push_back(std::move(node));
    }

private:
    std::vector<XmlNode *> open_;
};

}  // namespace

XmlNode::~XmlNode() {
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto &child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

std::optional<QString> XmlNode::attribute(QStringView localName) const {
    return xmlAttributeValue(attributes, localName);
}

std::optional<QString> parseXmlTree(QByteArrayView bytes, XmlNode &document) {
    TreeBuilder builder(document);
    return parseXmlPart(bytes, builder);
}

std::vector<const XmlNode *> descendants(const XmlNode &node, QStringView name) {
    std::vector<const XmlNode *> found;
    std::vector<const XmlNode *> stack;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const XmlNode *next = stack.back();
        stack.pop_back();
        if (!next->isElement) continue;
        if (next->name == name) found.push_back(next);
        for (auto it = next->children.rbegin(); it != next->children.rend(); ++it) stack.push_back(it->get());
    }
    return found;
}

std::vector<const XmlNode *> children(const XmlNode &node, QStringView name) {
    std::vector<const XmlNode *> found;
    for (const auto &child : node.children) {
        if (child->isElement && child->name == name) found.push_back(child.get());
    }
    return found;
}

QString elementText(const XmlNode &node) {
    QString text;
    std::vector<const XmlNode *> stack;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const XmlNode *next = stack.back();
        stack.pop_back();
        if (!next->isElement) {
            text.append(next->text);
            continue;
        }
        for (auto it = next->children.rbegin(); it != next->children.rend(); ++it) stack.push_back(it->get());
    }
    return text;
}

}  // namespace vexo::testing
