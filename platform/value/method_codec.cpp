#include "platform/value/method_codec.h"

#include <ostream>

namespace vexo::value {

namespace {

enum Envelope : quint8 { kSuccess = 0x00, kError = 0x01, kNotImplemented = 0x02, kEndOfStream = 0x03 };

void writeError(ValueWriter &writer, const MethodError &error) {
    writer.write(error.code);
    writer.write(error.message ? Value(*error.message) : Value());
    writer.write(error.details);
}

MethodError readError(ValueReader &reader) {
    MethodError error;
    qint64 offset = reader.offset();
    Value code = reader.read();
    if (!code.isString()) reader.fail(QStringLiteral("Error code must be a string"), offset);
    error.code = code.asString();
    offset = reader.offset();
    Value message = reader.read();
    if (message.isString()) {
        error.message = message.asString();
    } else if (!message.isNull()) {
        reader.fail(QStringLiteral("Error message must be a string or null"), offset);
    }
    error.details = reader.read();
    return error;
}

QString errorText(const MethodError &error) {
    return QStringLiteral("error(%1, %2, %3)")
        .arg(Value(error.code).debugText(), Value(error.message).debugText(), error.details.debugText());
}

}  // namespace

QByteArray encodeMethodCall(const MethodCall &call) {
    ValueWriter writer;
    writer.write(call.method);
    writer.write(call.arguments);
    return writer.take();
}

MethodCall decodeMethodCall(QByteArrayView bytes, DecodeLimits limits) {
    ValueReader reader(bytes, limits);
    Value method = reader.read();
    if (!method.isString()) reader.fail(QStringLiteral("Method name must be a string"), 0);
    MethodCall call{method.asString(), reader.read()};
    reader.expectEnd();
    return call;
}

QByteArray encodeReply(const MethodReply &reply) {
    ValueWriter writer;
    switch (reply.kind()) {
        case MethodReply::Kind::success:
            writer.writeByte(kSuccess);
            writer.write(reply.result());
            break;
        case MethodReply::Kind::error:
            writer.writeByte(kError);
            writeError(writer, reply.error());
            break;
        case MethodReply::Kind::notImplemented:
            writer.writeByte(kNotImplemented);
            break;
    }
    return writer.take();
}

MethodReply decodeReply(QByteArrayView bytes, DecodeLimits limits) {
    ValueReader reader(bytes, limits);
    const quint8 envelope = reader.readByte();
    MethodReply reply = MethodReply::notImplemented();
    switch (envelope) {
        case kSuccess:
            reply = MethodReply::success(reader.read());
            break;
        case kError:
            reply = MethodReply::failure(readError(reader));
            break;
        case kNotImplemented:
            break;
        default:
            reader.fail(QStringLiteral("Unknown reply envelope 0x%1").arg(envelope, 2, 16, QLatin1Char('0')),
                        0);
    }
    reader.expectEnd();
    return reply;
}

QByteArray encodeEvent(const EventEnvelope &envelope) {
    ValueWriter writer;
    switch (envelope.kind()) {
        case EventEnvelope::Kind::event:
            writer.writeByte(kSuccess);
            writer.write(envelope.value());
            break;
        case EventEnvelope::Kind::error:
            writer.writeByte(kError);
            writeError(writer, envelope.error());
            break;
        case EventEnvelope::Kind::endOfStream:
            writer.writeByte(kEndOfStream);
            break;
    }
    return writer.take();
}

EventEnvelope decodeEvent(QByteArrayView bytes, DecodeLimits limits) {
    ValueReader reader(bytes, limits);
    const quint8 tag = reader.readByte();
    EventEnvelope envelope = EventEnvelope::endOfStream();
    switch (tag) {
        case kSuccess:
            envelope = EventEnvelope::event(reader.read());
            break;
        case kError:
            envelope = EventEnvelope::failure(readError(reader));
            break;
        case kEndOfStream:
            break;
        default:
            reader.fail(QStringLiteral("Unknown event envelope 0x%1").arg(tag, 2, 16, QLatin1Char('0')), 0);
    }
    reader.expectEnd();
    return envelope;
}

void PrintTo(const MethodCall &call, std::ostream *out) {
    *out << call.method.toStdString() << "(" << call.arguments.debugText().toStdString() << ")";
}

void PrintTo(const MethodReply &reply, std::ostream *out) {
    switch (reply.kind()) {
        case MethodReply::Kind::success:
            *out << "success(" << reply.result().debugText().toStdString() << ")";
            return;
        case MethodReply::Kind::error:
            *out << errorText(reply.error()).toStdString();
            return;
        case MethodReply::Kind::notImplemented:
            *out << "notImplemented";
            return;
    }
}

void PrintTo(const EventEnvelope &envelope, std::ostream *out) {
    switch (envelope.kind()) {
        case EventEnvelope::Kind::event:
            *out << "event(" << envelope.value().debugText().toStdString() << ")";
            return;
        case EventEnvelope::Kind::error:
            *out << errorText(envelope.error()).toStdString();
            return;
        case EventEnvelope::Kind::endOfStream:
            *out << "endOfStream";
            return;
    }
}

}  // namespace vexo::value
