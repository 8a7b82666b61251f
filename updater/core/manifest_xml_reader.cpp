#include "updater/core/manifest_xml_reader.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

constexpr std::u16string_view xmlNamespace = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view xmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

[[noreturn]] void malformed(std::u16string_view why) {
    std::u16string text(u"Invalid manifest XML: ");
    text += why;
    throw UpdaterError(std::move(text));
}

bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isSpace(char32_t c) {
    return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA;
}

bool isNameStartCharacter(char32_t c) {
    return c == U':' || (c >= U'A' && c <= U'Z') || c == U'_' || (c >= U'a' && c <= U'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(char32_t c) {
    return isNameStartCharacter(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// "prefix:local" or "local", each part a name without ":".
bool isQualifiedName(std::u16string_view name) {
    const auto colon = name.find(u':');
    if (colon == std::u16string_view::npos) return true;
    return colon > 0 && colon + 1 < name.size() && name.find(u':', colon + 1) == std::u16string_view::npos;
}

std::u16string_view prefixOf(std::u16string_view name) {
    const auto colon = name.find(u':');
    return colon == std::u16string_view::npos ? std::u16string_view() : name.substr(0, colon);
}

std::u16string_view localPartOf(std::u16string_view name) {
    const auto colon = name.find(u':');
    return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

class Parser {
public:
    explicit Parser(std::u16string_view input) {
        // Line ends are normalised before anything reads the text: CR LF and a lone CR become LF.
        text_.reserve(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (input[i] == u'\r') {
                text_ += u'\n';
                if (i + 1 < input.size() && input[i + 1] == u'\n') ++i;
            } else {
                text_ += input[i];
            }
        }
    }

    ManifestXmlDocument parse() {
        checkCharacters();
        if (at(u"\uFEFF")) ++pos_;
        if (pos_ == text_.size()) malformed(u"the document is empty.");
        if (at(u"<?xml") && pos_ + 5 < text_.size() &&
            (isSpace(text_[pos_ + 5]) || text_[pos_ + 5] == u'?')) {
            readXmlDeclaration();
        }
        readMisc(true);
        if (!at(u"<") || pos_ + 1 >= text_.size() || !isNameStartCharacter(codePoint(pos_ + 1))) {
            malformed(u"there is no document element.");
        }
        readStartTag();
        while (!open_.empty()) readContent();
        readMisc(false);
        if (pos_ != text_.size()) malformed(u"content follows the document element.");
        return ManifestXmlDocument(std::move(elements_));
    }

private:
    struct Open {
        std::size_t element;
        std::size_t declarations;  // the size of declared_ before this element's declarations
    };

    bool at(std::u16string_view what) const { return text_.compare(pos_, what.size(), what) == 0; }
    bool atEnd() const { return pos_ >= text_.size(); }

    // The code point at an index; the text holds no unpaired surrogate once checkCharacters passed.
    char32_t codePoint(std::size_t index) const {
        const char16_t c = text_[index];
        if (c >= 0xD800 && c <= 0xDBFF && index + 1 < text_.size()) {
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text_[index + 1] - 0xDC00);
        }
        return c;
    }
    static std::size_t width(char32_t c) { return c >= 0x10000 ? 2 : 1; }

    void checkCharacters() const {
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char16_t c = text_[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 &&
                text_[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) malformed(u"the text holds an unpaired surrogate.");
            if (!isXmlCharacter(c)) malformed(u"the text holds a character that XML does not allow.");
        }
    }

    bool skipSpace() {
        const std::size_t start = pos_;
        while (!atEnd() && isSpace(text_[pos_])) ++pos_;
        return pos_ != start;
    }

    void expect(std::u16string_view what, std::u16string_view why) {
        if (!at(what)) malformed(why);
        pos_ += what.size();
    }

    std::u16string readName() {
        if (atEnd() || !isNameStartCharacter(codePoint(pos_))) malformed(u"a name is expected.");
        const std::size_t start = pos_;
        pos_ += width(codePoint(pos_));
        while (!atEnd() && isNameCharacter(codePoint(pos_))) pos_ += width(codePoint(pos_));
        return text_.substr(start, pos_ - start);
    }

    // "&...;" at pos_: a character reference or one of the five predefined entities, appended to out.
    void readReference(std::u16string &out) {
        ++pos_;  // "&"
        if (at(u"#")) {
            ++pos_;
            int base = 10;
            if (at(u"x")) {
                base = 16;
                ++pos_;
            }
            char32_t value = 0;
            std::size_t digits = 0;
            while (!atEnd() && text_[pos_] != u';') {
                const char16_t c = text_[pos_];
                int digit = -1;
                if (c >= u'0' && c <= u'9') digit = c - u'0';
                if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
                if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
                if (digit < 0) malformed(u"a character reference holds a non-digit.");
                if (value <= 0x10FFFF) value = value * base + digit;
                ++digits;
                ++pos_;
            }
            if (atEnd() || digits == 0) malformed(u"a character reference is not closed.");
            ++pos_;
            if (!isXmlCharacter(value))
                malformed(u"a character reference names a character that XML does not allow.");
            if (value >= 0x10000) {
                out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
            } else {
                out += static_cast<char16_t>(value);
            }
            return;
        }
        const auto name = readName();
        if (atEnd() || text_[pos_] != u';') malformed(u"an entity reference is not closed.");
        ++pos_;
        static constexpr std::pair<std::u16string_view, char16_t> predefined[] = {
            {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"quot", u'"'}};
        for (const auto &[entity, character] : predefined) {
            if (name == entity) {
                out += character;
                return;
            }
        }
        malformed(u"a reference names an entity that is not defined.");
    }

    void readXmlDeclaration() {
        pos_ += 5;  // "<?xml"
        const auto pseudoAttribute = [this](std::u16string_view name) -> std::optional<std::u16string> {
            const std::size_t start = pos_;
            if (!skipSpace() || !at(name)) {
                pos_ = start;
                return std::nullopt;
            }
            pos_ += name.size();
            skipSpace();
            expect(u"=", u"the XML declaration is malformed.");
            skipSpace();
            if (atEnd() || (text_[pos_] != u'"' && text_[pos_] != u'\''))
                malformed(u"the XML declaration is malformed.");
            const char16_t quote = text_[pos_++];
            const auto end = text_.find(quote, pos_);
            if (end == std::u16string::npos) malformed(u"the XML declaration is malformed.");
            std::u16string value = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            return value;
        };
        // Only the one version that XML readers generally take; a later one may mean other rules.
        const auto version = pseudoAttribute(u"version");
        if (version != u"1.0") malformed(u"the XML declaration names no XML 1.0 version.");
        if (const auto encoding = pseudoAttribute(u"encoding")) {
            const auto isLetter = [](char16_t c) {
                return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
            };
            if (encoding->empty() || !isLetter((*encoding)[0]) ||
                !std::all_of(encoding->begin(), encoding->end(), [&](char16_t c) {
                    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
                })) {
                malformed(u"the XML declaration names a malformed encoding.");
            }
        }
        if (const auto standalone = pseudoAttribute(u"standalone")) {
            if (*standalone != u"yes" && *standalone != u"no")
                malformed(u"the XML declaration is malformed.");
        }
        skipSpace();
        expect(u"?>", u"the XML declaration is malformed.");
    }

    void readComment() {
        pos_ += 4;  // "<!--"
        const auto dashes = text_.find(u"--", pos_);
        if (dashes == std::u16string::npos) malformed(u"a comment is not closed.");
        if (dashes + 2 >= text_.size() || text_[dashes + 2] != u'>') malformed(u"a comment holds \"--\".");
        pos_ = dashes + 3;
    }

    void readProcessingInstruction() {
        pos_ += 2;  // "<?"
        const auto target = readName();
        if (target.size() == 3 && (target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' &&
            (target[2] | 0x20) == u'l') {
            malformed(u"a processing instruction uses the reserved target \"xml\".");
        }
        if (target.find(u':') != std::u16string::npos)
            malformed(u"a processing instruction's target holds \":\".");
        if (at(u"?>")) {
            pos_ += 2;
            return;
        }
        if (!skipSpace()) malformed(u"a processing instruction is malformed.");
        const auto end = text_.find(u"?>", pos_);
        if (end == std::u16string::npos) malformed(u"a processing instruction is not closed.");
        pos_ = end + 2;
    }

    // White space, comments and processing instructions around the document element.
    void readMisc(bool beforeRoot) {
        while (true) {
            skipSpace();
            if (at(u"<!--")) {
                readComment();
            } else if (at(u"<?")) {
                readProcessingInstruction();
            } else if (at(u"<!DOCTYPE")) {
                if (beforeRoot) malformed(u"document type declarations are prohibited.");
                malformed(u"content follows the document element.");
            } else {
                return;
            }
        }
    }

    std::optional<std::u16string_view> namespaceOf(std::u16string_view prefix) const {
        if (prefix == u"xml") return xmlNamespace;
        const auto scope = inScope_.find(std::u16string(prefix));
        if (scope == inScope_.end() || scope->second.empty()) return std::nullopt;
        return std::u16string_view(scope->second.back());
    }

    void readStartTag() {
        ++pos_;  // "<"
        ManifestXmlElement element;
        element.name = readName();
        while (true) {
            const bool spaced = skipSpace();
            if (at(u">") || at(u"/>")) break;
            if (!spaced) malformed(u"attributes must be separated by white space.");
            ManifestXmlAttribute attribute;
            attribute.name = readName();
            skipSpace();
            expect(u"=", u"an attribute has no value.");
            skipSpace();
            if (atEnd() || (text_[pos_] != u'"' && text_[pos_] != u'\''))
                malformed(u"an attribute value is not quoted.");
            const char16_t quote = text_[pos_++];
            while (true) {
                if (atEnd()) malformed(u"an attribute value is not closed.");
                const char16_t c = text_[pos_];
                if (c == quote) break;
                if (c == u'<') malformed(u"an attribute value holds \"<\".");
                if (c == u'&') {
                    readReference(attribute.value);
                } else {
                    attribute.value += isSpace(c) ? u' ' : c;
                    ++pos_;
                }
            }
            ++pos_;
            element.attributes.push_back(std::move(attribute));
        }
        // Sorted, so that a tag with very many attributes costs no more than reading it.
        std::vector<std::u16string_view> names;
        for (const auto &attribute : element.attributes) names.push_back(attribute.name);
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            malformed(u"an attribute is repeated.");
        const bool empty = at(u"/>");
        pos_ += empty ? 2 : 1;

        if (open_.size() + 1 > ManifestXmlReader::maxElementDepth) malformed(u"elements nest too deeply.");
        const std::size_t declaredBefore = declared_.size();
        declareNamespaces(element);
        checkNamespaces(element);

        const std::size_t index = elements_.size();
        if (!open_.empty()) {
            element.parent = open_.back().element;
            elements_[open_.back().element].children.push_back(index);
        }
        elements_.push_back(std::move(element));
        if (empty) {
            leaveScope(declaredBefore);
        } else {
            open_.push_back({index, declaredBefore});
        }
    }

    void declareNamespaces(const ManifestXmlElement &element) {
        for (const auto &attribute : element.attributes) {
            if (attribute.name == u"xmlns") {
                if (attribute.value == xmlNamespace || attribute.value == xmlnsNamespace) {
                    malformed(u"the default namespace is bound to a reserved name.");
                }
                declare(u"", attribute.value);
            } else if (prefixOf(attribute.name) == u"xmlns") {
                if (!isQualifiedName(attribute.name)) malformed(u"a namespace declaration is malformed.");
                const auto prefix = localPartOf(attribute.name);
                if (prefix == u"xmlns") malformed(u"the prefix \"xmlns\" is declared.");
                if ((prefix == u"xml") != (attribute.value == xmlNamespace) ||
                    attribute.value == xmlnsNamespace) {
                    malformed(u"a reserved namespace is bound to another prefix.");
                }
                if (attribute.value.empty()) malformed(u"a prefix is bound to no namespace.");
                declare(std::u16string(prefix), attribute.value);
            }
        }
    }

    void declare(std::u16string prefix, const std::u16string &uri) {
        inScope_[prefix].push_back(uri);
        declared_.push_back(std::move(prefix));
    }

    // Ends the declarations made since declared_ had that size.
    void leaveScope(std::size_t size) {
        while (declared_.size() > size) {
            inScope_[declared_.back()].pop_back();
            declared_.pop_back();
        }
    }

    void checkNamespaces(const ManifestXmlElement &element) const {
        if (!isQualifiedName(element.name)) malformed(u"an element name is not a qualified name.");
        const auto prefix = prefixOf(element.name);
        if (prefix == u"xmlns") malformed(u"an element uses the prefix \"xmlns\".");
        if (!prefix.empty() && !namespaceOf(prefix)) malformed(u"an element uses an undeclared prefix.");
        std::vector<std::pair<std::u16string_view, std::u16string_view>> expanded;
        for (const auto &attribute : element.attributes) {
            if (attribute.name == u"xmlns" || prefixOf(attribute.name) == u"xmlns") continue;
            if (!isQualifiedName(attribute.name)) malformed(u"an attribute name is not a qualified name.");
            const auto attributePrefix = prefixOf(attribute.name);
            if (attributePrefix.empty()) continue;
            const auto uri = namespaceOf(attributePrefix);
            if (!uri) malformed(u"an attribute uses an undeclared prefix.");
            const std::pair<std::u16string_view, std::u16string_view> name{*uri, localPartOf(attribute.name)};
            expanded.push_back(name);
        }
        std::sort(expanded.begin(), expanded.end());
        if (std::adjacent_find(expanded.begin(), expanded.end()) != expanded.end()) {
            malformed(u"an attribute is repeated under another prefix.");
        }
    }

    void readEndTag() {
        pos_ += 2;  // "</"
        const auto name = readName();
        skipSpace();
        expect(u">", u"an end tag is malformed.");
        if (name != elements_[open_.back().element].name)
            malformed(u"an end tag does not match its start tag.");
        leaveScope(open_.back().declarations);
        open_.pop_back();
    }

    void readContent() {
        if (atEnd()) malformed(u"an element is not closed.");
        if (at(u"</")) {
            readEndTag();
        } else if (at(u"<!--")) {
            readComment();
        } else if (at(u"<![CDATA[")) {
            const auto end = text_.find(u"]]>", pos_ + 9);
            if (end == std::u16string::npos) malformed(u"a CDATA section is not closed.");
            pos_ = end + 3;
        } else if (at(u"<?")) {
            readProcessingInstruction();
        } else if (at(u"<!")) {
            malformed(u"markup that an element may not hold.");
        } else if (at(u"<")) {
            readStartTag();
        } else if (at(u"&")) {
            std::u16string ignored;
            readReference(ignored);
        } else if (at(u"]]>")) {
            malformed(u"text holds \"]]>\".");
        } else {
            ++pos_;
        }
    }

    std::u16string text_;
    std::size_t pos_ = 0;
    std::vector<ManifestXmlElement> elements_;
    std::vector<Open> open_;
    std::vector<std::u16string> declared_;  // the prefixes declared by the open elements, in order
    std::unordered_map<std::u16string, std::vector<std::u16string>>
        inScope_;  // prefix -> its namespaces, innermost last
};

}  // namespace

std::u16string ManifestXmlElement::attribute(std::u16string_view attributeName) const {
    for (const auto &attribute : attributes) {
        if (attribute.name == attributeName) return attribute.value;
    }
    return {};
}

ManifestXmlDocument ManifestXmlReader::read(std::u16string_view text) {
    return Parser(text).parse();
}

ManifestXmlDocument ManifestXmlReader::readUtf8(std::string_view bytes) {
    return read(utf8ToUtf16(bytes));
}

}  // namespace vexo::updater
