#pragma once

// Real SDP bodies for the tests, read from tests/data/:
//   sipp_uas_answer.sdp             the answer of SIPp's built-in "uas" scenario to its "uac" one
//   webrtc_offer_session_ptime.sdp  an audio offer as a WebRTC engine writes it (ICE, DTLS, Opus), with
//                                   its packet time above the media line, where some gateways put it

#include <gtest/gtest.h>

#include <QFile>

namespace vexo::sdp_testing {

inline QString fixture(const char *name) {
    QFile file(QStringLiteral(VEXO_SDP_TEST_DATA "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The lines, each followed by `separator` (CR LF unless told).
inline QString sdpLines(std::initializer_list<const char *> lines, const char *separator = "\r\n") {
    QString text;
    for (const char *line : lines) text += QString::fromUtf8(line) + QString::fromUtf8(separator);
    return text;
}

}  // namespace vexo::sdp_testing
