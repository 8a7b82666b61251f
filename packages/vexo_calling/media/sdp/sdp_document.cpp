#include "vexo_calling/media/sdp/sdp_document.h"

#include "platform/errors/errors.h"

namespace vexo {
namespace {

bool isLineType(QChar type) {
    return type >= u'a' && type <= u'z';
}

// The value of an "a=<name>:<value>" line, else nothing.
std::optional<QString> attributeValueOf(const SdpLine &line, QStringView name) {
    if (line.type != u'a' || line.value.size() <= name.size() || line.value.at(name.size()) != u':' ||
        !line.value.startsWith(name)) {
        return std::nullopt;
    }
    return line.value.mid(name.size() + 1);
}

bool isMediaLineValue(QStringView value) {
    const QList<QStringView> words = value.split(u' ');
    if (words.size() < 4) return false;
    for (QStringView word : words) {
        if (word.isEmpty()) return false;
    }
    return true;
}

ArgumentError misplacedMediaLine() {
    return ArgumentError(QStringLiteral("A media section holds exactly one media line, its first."),
                         QStringLiteral("media"));
}

[[noreturn]] void refuse(const char *message, qsizetype offset, const QString &text) {
    throw FormatError(QString::fromUtf8(message), offset, text);
}

}  // namespace

std::optional<QString> SdpSection::attribute(QStringView name) const {
    std::optional<QString> found;
    for (const SdpLine &line : lines) {
        if (auto value = attributeValueOf(line, name)) found = std::move(value);
    }
    return found;
}

std::optional<QString> SdpSection::takeAttribute(QStringView name) {
    std::optional<QString> found;
    lines.removeIf([&](const SdpLine &line) {
        auto value = attributeValueOf(line, name);
        if (!value) return false;
        found = std::move(value);
        return true;
    });
    return found;
}

void SdpSection::addAttribute(QStringView name, const QString &value) {
    lines.append(SdpLine{u'a', name.toString() + u':' + value});
}

QString SdpMediaSection::type() const {
    if (lines.isEmpty() || lines.front().type != u'm') return {};
    const QString &value = lines.front().value;
    return value.left(value.indexOf(u' '));
}

SdpMediaSection *SdpDocument::firstMedia(QStringView type) {
    for (SdpMediaSection &section : media) {
        if (section.type() == type) return &section;
    }
    return nullptr;
}

SdpDocument parseSdp(const QString &text) {
    QList<QStringView> pieces = QStringView(text).split(u'\n');
    while (!pieces.isEmpty() && (pieces.back().isEmpty() || pieces.back() == u"\r")) pieces.removeLast();
    if (pieces.isEmpty()) refuse("Empty SDP", 0, text);

    SdpDocument document;
    qsizetype offset = 0;
    for (QStringView line : pieces) {
        const qsizetype at = offset;
        offset += line.size() + 1;
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.size() < 2 || !isLineType(line.at(0)) || line.at(1) != u'=') {
            refuse("Expected a line of a type letter, \"=\" and a value", at, text);
        }
        const QStringView value = line.sliced(2);
        if (value.contains(u'\r')) refuse("Line break inside an SDP line", at, text);
        const SdpLine parsed{line.at(0).unicode(), value.toString()};
        if (at == 0 && parsed.type != u'v') refuse("SDP must begin with a \"v=\" line", at, text);
        if (parsed.type == u'm') {
            if (!isMediaLineValue(value)) refuse("Expected media, port, protocol and formats", at, text);
            document.media.append(SdpMediaSection{SdpSection{{parsed}}});
        } else if (document.media.isEmpty()) {
            document.session.lines.append(parsed);
        } else {
            document.media.back().lines.append(parsed);
        }
    }
    return document;
}

QString writeSdp(const SdpDocument &document) {
    QString text;
    const auto write = [&text](const SdpLine &line) {
        if (!isLineType(line.type))
            throw ArgumentError(QStringLiteral("Not an SDP line type."), QStringLiteral("type"));
        if (line.value.contains(u'\r') || line.value.contains(u'\n')) {
            throw ArgumentError(QStringLiteral("An SDP line must not hold a line break."),
                                QStringLiteral("value"), ArgumentError::quoted(line.value));
        }
        text += line.type;
        text += u'=';
        text += line.value;
        text += u"\r\n";
    };
    if (document.session.lines.isEmpty() || document.session.lines.front().type != u'v') {
        throw ArgumentError(QStringLiteral("SDP must begin with a \"v=\" line."), QStringLiteral("session"));
    }
    for (const SdpLine &line : document.session.lines) {
        if (line.type == u'm') throw misplacedMediaLine();
        write(line);
    }
    for (const SdpMediaSection &section : document.media) {
        for (qsizetype i = 0; i < section.lines.size(); ++i) {
            if ((section.lines[i].type == u'm') != (i == 0)) throw misplacedMediaLine();
            write(section.lines[i]);
        }
        if (section.lines.isEmpty()) throw misplacedMediaLine();
    }
    return text;
}

}  // namespace vexo
