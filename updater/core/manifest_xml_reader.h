#pragma once

// A small, strict reader of the manifest's XML, bounded by design: it keeps only the elements (their
// names and attributes as written, each with its parent and children), skips text, comments,
// processing instructions and CDATA as nodes, resolves nothing outside the document and knows no
// entities beyond the five predefined ones and character references.
//
// It refuses, with "Invalid manifest XML: <why>", anything that is not a well-formed namespace-aware
// XML 1.0 document, and also a document type declaration (there is no DTD processing at all), a
// nesting of elements deeper than maxElementDepth (the document element is at depth 1) and an empty
// body. Line ends are normalised and attribute values carry the standard normalisation (each
// white-space character written literally becomes a space).
//
//     const auto document = ManifestXmlReader::readUtf8(bytes);
//     for (const std::size_t child : document.root().children)
//         use(document.elements()[child].name, document.elements()[child].attribute(u"Uri"));

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::updater {

struct ManifestXmlAttribute {
    std::u16string name;
    std::u16string value;
    friend bool operator==(const ManifestXmlAttribute &, const ManifestXmlAttribute &) = default;
};

struct ManifestXmlElement {
    std::u16string name;
    std::vector<ManifestXmlAttribute> attributes;  // as written, namespace declarations included
    std::optional<std::size_t> parent;             // an index into the document's elements
    std::vector<std::size_t> children;             // indexes of the element children, in order

    // The value of the attribute of that name, or "" when the element has none.
    std::u16string attribute(std::u16string_view attributeName) const;
};

class ManifestXmlDocument {
public:
    explicit ManifestXmlDocument(std::vector<ManifestXmlElement> elements) : elements_(std::move(elements)) {}
    // Every element in document order; the first is the document element.
    const std::vector<ManifestXmlElement> &elements() const { return elements_; }
    const ManifestXmlElement &root() const { return elements_.front(); }

private:
    std::vector<ManifestXmlElement> elements_;
};

class ManifestXmlReader {
public:
    static constexpr std::size_t maxElementDepth = 16;

    static ManifestXmlDocument read(std::u16string_view text);
    // The bytes as UTF-8, each ill-formed sequence read as U+FFFD.
    static ManifestXmlDocument readUtf8(std::string_view bytes);
};

}  // namespace vexo::updater
