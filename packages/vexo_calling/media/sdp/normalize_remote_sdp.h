#pragma once

// The one change every remote description gets before the native engine sees it: a packet time
// given for the whole session moves into the first audio section, where the engine looks for it.
// Some peers put "a=ptime" and "a=maxptime" above the media lines, and the engine would otherwise
// fall back to its own packet time. Pure and total: peer input of any shape comes back as a text.
//
//     normalizeRemoteSdp("v=0\r\na=ptime:20\r\nm=audio 9 RTP/AVP 0\r\n");
//                                         // "v=0\r\nm=audio 9 RTP/AVP 0\r\na=ptime:20\r\n"

#include <QString>

namespace vexo {

// Unchanged when the session part (before the first line beginning "m=") has no "a=ptime:" or
// "a=maxptime:" line, when the text is not SDP (see parseSdp) or has no audio section. Otherwise
// the session-level lines of each key are removed; the first audio section gets the last removed
// value unless it has one of its own; the result is written back with CR LF line ends.
// Applied again to its own result it changes nothing. Never throws.
QString normalizeRemoteSdp(const QString &sdp);

}  // namespace vexo
