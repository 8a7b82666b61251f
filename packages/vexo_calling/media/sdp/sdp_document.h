#pragma once

// An SDP text as a structure: the session lines, then one section per media line, each line a type
// letter and its value. Lines keep their order, so a text read and written back differs only in its
// line breaks (always CR LF on output). Pure functions; every value is a plain copy.
//
//     SdpDocument document = parseSdp(remoteSdp);               // FormatError when it is not SDP
//     if (SdpMediaSection *audio = document.firstMedia(u"audio")) audio->addAttribute(u"ptime", "20");
//     QString text = writeSdp(document);                        // "v=0\r\n...\r\n"

#include <QList>
#include <QString>
#include <optional>

namespace vexo {

// One "<type>=<value>" line; an attribute is type 'a' with "name" or "name:value".
struct SdpLine {
    char16_t type = u'a';
    QString value;

    friend bool operator==(const SdpLine &, const SdpLine &) = default;
};

// Lines that carry attributes: the session part, or one media section.
struct SdpSection {
    QList<SdpLine> lines;

    // The value of the last "a=<name>:<value>" line; a bare "a=<name>" has no value and is not counted.
    std::optional<QString> attribute(QStringView name) const;
    // Removes every "a=<name>:<value>" line and gives the value the last of them had.
    std::optional<QString> takeAttribute(QStringView name);
    // Appends "a=<name>:<value>": attributes come last in a section, so the end is always a valid place.
    void addAttribute(QStringView name, const QString &value);

    friend bool operator==(const SdpSection &, const SdpSection &) = default;
};

// A media section; its first line is its "m=" line.
struct SdpMediaSection : SdpSection {
    // The media type, the first word of the "m=" line ("audio", "video", "application", ...).
    QString type() const;
};

struct SdpDocument {
    SdpSection session;
    QList<SdpMediaSection> media;

    // The first media section of that type, or null.
    SdpMediaSection *firstMedia(QStringView type);

    friend bool operator==(const SdpDocument &, const SdpDocument &) = default;
};

// Lines end at LF with an optional CR before it; empty lines at the end are dropped. Throws
// FormatError (with the offset of the line) for: an empty text, a first line that is not "v=", an
// empty line before the end, a line that is not a lower-case letter, "=" and a value, a CR inside a
// line, and an "m=" line with fewer than four words (media, port, protocol, format) or an empty one.
SdpDocument parseSdp(const QString &text);

// Every line followed by CR LF. Throws ArgumentError for a structure that parseSdp could not have
// made: a line type that is not a lower-case letter, a CR or LF inside a value, an "m=" line in the
// session part or inside a section, a section that does not start with one, no leading "v=" line.
QString writeSdp(const SdpDocument &document);

}  // namespace vexo
