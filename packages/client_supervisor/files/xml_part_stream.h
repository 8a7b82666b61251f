#pragma once

// One XML part of a workbook, parsed as it is decoded. The bytes are decoded as strict UTF-8 by us
// and handed to QXmlStreamReader as text, so no encoding declaration can change how they read. Only
// the five predefined entities exist (and character references); a DOCTYPE makes the part malformed,
// since no spreadsheet part carries one. Names reach the handler as local names: a prefix is ignored.
//
//     XmlPartStream stream(handler);
//     output = BoundedOutput(budget, [&](QByteArrayView chunk) { stream.feed(chunk); });
//     ...
//     stream.finish();
//     if (stream.failure()) ...   // a description: bad UTF-8 anywhere wins over an XML error
//
// A part that is not UTF-8 fails as a whole, wherever the bad byte is, as if it were decoded before
// it is parsed; after an XML error the handler hears nothing more, while the rest of the bytes are
// still checked as UTF-8.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <optional>

#include "client_supervisor/files/utf8_stream_decoder.h"

namespace vexo {

class XmlPartHandler {
public:
    virtual ~XmlPartHandler() = default;
    virtual void startElement(QStringView localName, const QXmlStreamAttributes &attributes) = 0;
    virtual void endElement() = 0;
    // Text and CDATA alike.
    virtual void characters(QStringView text) = 0;
};

class XmlPartStream {
public:
    explicit XmlPartStream(XmlPartHandler &handler);

    void feed(QByteArrayView bytes);
    void finish();

    // After finish(): what was wrong with the part, or nothing.
    std::optional<QString> failure() const;
    bool xmlFailed() const { return xmlFailure_.has_value(); }

private:
    void parse();

    XmlPartHandler &handler_;
    Utf8StreamDecoder decoder_;
    QXmlStreamReader reader_;
    QString text_;
    std::optional<QString> xmlFailure_;
    bool finished_ = false;
};

// A whole part at once, for the small ones (the workbook and its relationships).
std::optional<QString> parseXmlPart(QByteArrayView bytes, XmlPartHandler &handler);

}  // namespace vexo
