#include "client_supervisor/files/xml_part_stream.h"

namespace vexo {

XmlPartStream::XmlPartStream(XmlPartHandler &handler) : handler_(handler) {
    reader_.setNamespaceProcessing(false);
}

void XmlPartStream::feed(QByteArrayView bytes) {
    text_.clear();
    if (!decoder_.decode(bytes, text_) || xmlFailure_) return;
    if (text_.isEmpty()) return;
    reader_.addData(text_);
    parse();
}

void XmlPartStream::finish() {
    if (finished_) return;
    finished_ = true;
    decoder_.finish();
    if (decoder_.failed() || xmlFailure_) return;
    parse();
    if (!xmlFailure_ && reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        xmlFailure_ = QStringLiteral("ошибка XML: ") + reader_.errorString();
    }
    if (!xmlFailure_ && !reader_.hasError() && reader_.tokenType() != QXmlStreamReader::EndDocument) {
        xmlFailure_ = QStringLiteral("ошибка XML: Premature end of document.");
    }
}

void XmlPartStream::parse() {
    while (!reader_.atEnd()) {
        switch (reader_.readNext()) {
            case QXmlStreamReader::StartElement:
                handler_.startElement(reader_.name(), reader_.attributes());
                break;
            case QXmlStreamReader::EndElement:
                handler_.endElement();
                break;
            case QXmlStreamReader::Characters:
                handler_.characters(reader_.text());
                break;
            case QXmlStreamReader::DTD:
                xmlFailure_ = QStringLiteral("DOCTYPE не допускается");
                return;
            case QXmlStreamReader::EntityReference:
                xmlFailure_ = QStringLiteral("неизвестная сущность ") + reader_.name().toString();
                return;
            case QXmlStreamReader::Invalid:
                if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) return;  // more to come
                xmlFailure_ = QStringLiteral("ошибка XML: ") + reader_.errorString();
                return;
            case QXmlStreamReader::NoToken:
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
        }
    }
}

std::optional<QString> XmlPartStream::failure() const {
    if (decoder_.failed()) return QStringLiteral("недопустимая последовательность UTF-8");
    return xmlFailure_;
}

std::optional<QString> parseXmlPart(QByteArrayView bytes, XmlPartHandler &handler) {
    XmlPartStream stream(handler);
    stream.feed(bytes);
    stream.finish();
    return stream.failure();
}

}  // namespace vexo
