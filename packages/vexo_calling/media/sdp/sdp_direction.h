#pragma once

// Reading and rewriting the audio direction attribute of an SDP text: the four directions
// "sendrecv", "sendonly", "recvonly" and "inactive". Holding a call changes the direction the SIP
// side announces, while the native engine keeps its own at "sendrecv". Pure functions.
//
//     sdpAudioDirection(sdp);                           // "sendonly", or "sendrecv" when none is given
//     withSdpAudioDirection(sdp, "sendonly");           // one direction line in every audio section
//     withSdpAudioDirection(sdp, "upwards");            // ArgumentError (direction) if sdp has audio
//     isCompatibleAnswerDirection("recvonly", "sendonly");  // true: a held call's answer

#include <QString>

namespace vexo {

// One of the four direction names.
bool isSdpDirection(const QString &text);

// The direction of the audio sections (the last direction line inside any audio section wins),
// else the session-level direction (the last one before the first media line), else "sendrecv".
// Lines end at LF with an optional CR before it. Never fails.
QString sdpAudioDirection(const QString &sdp);

// The text with every audio section carrying exactly one direction line, `direction`: the first
// direction line of a section is replaced and later ones removed; a section without one gets it as
// its last line. Session-level lines and other media sections are not touched. The line separator
// is CR LF when the text holds one anywhere, else LF. A text without "m=audio" comes back
// unchanged; otherwise an unknown direction throws ArgumentError (direction) "Unsupported SDP
// direction.".
QString withSdpAudioDirection(const QString &sdp, const QString &direction);

// Whether `answer` may answer an offer of direction `offer`: a side that does not receive cannot be
// sent to, and one that does not send leaves nothing to receive. "sendrecv" accepts any of the four,
// "sendonly" accepts "recvonly" and "inactive", "recvonly" accepts "sendonly" and "inactive",
// "inactive" only "inactive"; an offer direction outside the four accepts nothing.
bool isCompatibleAnswerDirection(const QString &answer, const QString &offer);

}  // namespace vexo
