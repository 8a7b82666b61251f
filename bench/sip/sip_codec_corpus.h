#pragma once

// Typical SIP-over-WebSocket traffic of one registration and one call, as the registrar and the
// far end send it: REGISTER with Digest and outbound Contact parameters, 401, 200 with two
// Contacts, INVITE with Record-Route, three Via values and a WebRTC SDP, 180, 200 with SDP, ACK,
// BYE, MESSAGE with JSON and NOTIFY with sipfrag. Each entry is a complete wire message.
//
// Operators' names are mostly Cyrillic, so a display name in From, To or Contact, or a reason
// phrase, is often UTF-8: twins() holds such messages beside the same message with ASCII names.

#include <string>
#include <vector>

namespace sip_bench {

inline std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Head lines (LF-separated, Content-Length added here) and body.
inline std::string message(const std::string &head, const std::string &body = {}) {
    return crlf(head) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline const std::string &webrtcSdp() {
    static const std::string sdp = crlf(
        "v=0\n"
        "o=- 4611731400430051336 2 IN IP4 127.0.0.1\n"
        "s=-\n"
        "t=0 0\n"
        "a=group:BUNDLE 0\n"
        "a=extmap-allow-mixed\n"
        "a=msid-semantic: WMS 3bd9b1e4-3d4e-4b35-9d5a-1f0a6c8d2e7b\n"
        "m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0 8 13 110 126\n"
        "c=IN IP4 0.0.0.0\n"
        "a=rtcp:9 IN IP4 0.0.0.0\n"
        "a=candidate:1467250027 1 udp 2122260223 192.168.1.23 54321 typ host generation 0 network-id 1\n"
        "a=candidate:2999745851 1 udp 1686052607 203.0.113.7 54321 typ srflx raddr 192.168.1.23 rport 54321 "
        "generation 0\n"
        "a=ice-ufrag:Vx3K\n"
        "a=ice-pwd:lMqT8wS0p0yZqWm2Kp3Y7a1d\n"
        "a=ice-options:trickle\n"
        "a=fingerprint:sha-256 "
        "3A:1F:6B:9C:2D:7E:0A:45:B8:11:C3:9F:E2:4D:70:86:5B:AA:19:3C:D4:E7:02:6F:8B:91:C5:3E:7A:20:DF:64\n"
        "a=setup:actpass\n"
        "a=mid:0\n"
        "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\n"
        "a=extmap:2 http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time\n"
        "a=sendrecv\n"
        "a=msid:3bd9b1e4-3d4e-4b35-9d5a-1f0a6c8d2e7b 6f2a9c1e-8b47-4d2a-a1f3-5e6d7c8b9a0f\n"
        "a=rtcp-mux\n"
        "a=rtpmap:111 opus/48000/2\n"
        "a=rtcp-fb:111 transport-cc\n"
        "a=fmtp:111 minptime=10;useinbandfec=1\n"
        "a=rtpmap:63 red/48000/2\n"
        "a=fmtp:63 111/111\n"
        "a=rtpmap:9 G722/8000\n"
        "a=rtpmap:0 PCMU/8000\n"
        "a=rtpmap:8 PCMA/8000\n"
        "a=rtpmap:13 CN/8000\n"
        "a=rtpmap:110 telephone-event/48000\n"
        "a=rtpmap:126 telephone-event/8000\n"
        "a=ssrc:2716329144 cname:aW1zQ2VuZGVyQ05BTUU\n"
        "a=ssrc:2716329144 msid:3bd9b1e4-3d4e-4b35-9d5a-1f0a6c8d2e7b 6f2a9c1e-8b47-4d2a-a1f3-5e6d7c8b9a0f\n");
    return sdp;
}

// What the callee's 180 and 200 to the INVITE share: the INVITE's Vias and route set, the dialog.
inline std::string answerDialog() {
    return "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK8e1d.4a2b7c9d0e1f2a3b4c5d6e7f8a9b0c1d.0\n"
           "Via: SIP/2.0/UDP 10.0.0.9:5060;rport=5060;branch=z9hG4bK1a2b3c4d;received=10.0.0.9\n"
           "Via: SIP/2.0/UDP 10.0.0.12:5080;branch=z9hG4bK-524287-1---8c7e9d0a1b2c3d4e;rport\n"
           "Record-Route: <sip:203.0.113.1:8443;transport=ws;r2=on;lr=on;ftag=as5f2a1b7c>\n"
           "Record-Route: <sip:10.0.0.5;r2=on;lr=on;ftag=as5f2a1b7c>\n"
           "From: \"+7 495 123-45-67\" <sip:+74951234567@pbx.example.com>;tag=as5f2a1b7c\n"
           "To: <sip:1001@pbx.example.com>;tag=3e8a1c5b7d9f2e4a6c8b\n"
           "Call-ID: 6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@10.0.0.9\n"
           "CSeq: 102 INVITE\n"
           "Contact: <sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob>\n";
}

// The REGISTER of an operator whose display name is `name`.
inline std::string registerAs(const std::string &name) {
    return message(
        "REGISTER sip:pbx.example.com SIP/2.0\n"
        "Via: SIP/2.0/WSS 9k2lq0d8vh3c.invalid;branch=z9hG4bK5f1c9a7e2b3d4c6f8a0b1c2d\n"
        "Max-Forwards: 70\n"
        "To: \"" +
        name +
        "\" <sip:1001@pbx.example.com>\n"
        "From: \"" +
        name +
        "\" <sip:1001@pbx.example.com>;tag=7a3c9e1b5d2f4a6c8e0b\n"
        "Call-ID: 3f9a1c7e5b2d4f6a8c0e1b3d5f7a9c1e3b5d\n"
        "CSeq: 2 REGISTER\n"
        "Authorization: Digest username=\"1001\", realm=\"pbx.example.com\", "
        "nonce=\"Y8t1aWO8s5j2c0H1b9vR3xq8Vn7pQw2Z\", uri=\"sip:pbx.example.com\", "
        "response=\"6629fae49393a05397450978507c4ef1\", algorithm=MD5, cnonce=\"0a4f113b\", qop=auth, "
        "nc=00000001\n"
        "Contact: <sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob>;reg-id=1;"
        "+sip.instance=\"<urn:uuid:2f9c4b1e-7a3d-4e5f-9b8c-1d2e3f4a5b6c>\";expires=600\n"
        "Expires: 600\n"
        "Allow: INVITE,ACK,CANCEL,BYE,OPTIONS,INFO,REFER,NOTIFY,MESSAGE\n"
        "Supported: path,gruu,outbound\n"
        "User-Agent: Vexo/0.1\n");
}

// A colleague's call relayed by the registrar: both parties and the caller's Contact named.
inline std::string inviteBetween(const std::string &caller, const std::string &callee) {
    return message(
        "INVITE sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob SIP/2.0\n"
        "Record-Route: <sip:203.0.113.1:8443;transport=ws;r2=on;lr=on;ftag=9c2e4a6b8d>\n"
        "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK4b1e.0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c.0\n"
        "Via: SIP/2.0/WSS "
        "7h3m2p9x4k1z.invalid;rport=50211;received=198.51.100.20;branch=z9hG4bK0d1c2b3a4f5e6d7c8b9a0f1e\n"
        "Max-Forwards: 69\n"
        "From: \"" +
            caller +
            "\" <sip:1002@pbx.example.com>;tag=2d4f6a8c0e1b3d5f7a9c\n"
            "To: \"" +
            callee +
            "\" <sip:1001@pbx.example.com>\n"
            "Contact: \"" +
            caller +
            "\" <sip:1002@7h3m2p9x4k1z.invalid;transport=ws;ob>\n"
            "Call-ID: 8b0d2f4a6c8e1a3c5e7b9d1f3a5c7e9b1d3f\n"
            "CSeq: 7301 INVITE\n"
            "Allow: INVITE,ACK,CANCEL,BYE,OPTIONS,INFO,REFER,NOTIFY,MESSAGE\n"
            "Supported: outbound\n"
            "User-Agent: Vexo/0.1\n"
            "Content-Type: application/sdp\n",
        webrtcSdp());
}

// The callee's refusal of that call, with the reason phrase its phone shows.
inline std::string busyBecause(const std::string &reasonPhrase) {
    return message(
        "SIP/2.0 486 " + reasonPhrase +
        "\n"
        "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK4b1e.0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c.0\n"
        "Via: SIP/2.0/WSS "
        "7h3m2p9x4k1z.invalid;rport=50211;received=198.51.100.20;branch=z9hG4bK0d1c2b3a4f5e6d7c8b9a0f1e\n"
        "From: <sip:1002@pbx.example.com>;tag=2d4f6a8c0e1b3d5f7a9c\n"
        "To: <sip:1001@pbx.example.com>;tag=5e7a9c1b3d\n"
        "Call-ID: 8b0d2f4a6c8e1a3c5e7b9d1f3a5c7e9b1d3f\n"
        "CSeq: 7301 INVITE\n"
        "Reason: Q.850;cause=17;text=\"User busy\"\n"
        "Supported: outbound\n"
        "User-Agent: Vexo/0.1\n");
}

struct Twin {
    const char *name;
    std::string ascii;  // names in Latin letters
    std::string utf8;   // the same message as a Russian operator's client meets it
};

inline const std::vector<Twin> &twins() {
    static const std::vector<Twin> pairs = {
        {"register", registerAs("Operator 1001"),
         registerAs("\u041E\u043F\u0435\u0440\u0430\u0442\u043E\u0440 1001")},
        {"invite", inviteBetween("Ivan Petrov", "Operator 1001"),
         inviteBetween("\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432",
                       "\u041E\u043F\u0435\u0440\u0430\u0442\u043E\u0440 1001")},
        {"busy", busyBecause("Busy Here"),
         busyBecause("\u0410\u0431\u043E\u043D\u0435\u043D\u0442 \u0437\u0430\u043D\u044F\u0442")},
    };
    return pairs;
}

// Every message of the traffic above, the twins included (both of each pair).
inline const std::vector<std::string> &corpus() {
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> all = {
            message("SIP/2.0 401 Unauthorized\n"
                    "Via: SIP/2.0/WSS "
                    "9k2lq0d8vh3c.invalid;rport=51234;received=203.0.113.7;branch="
                    "z9hG4bK5f1c9a7e2b3d4c6f8a0b1c2d\n"
                    "To: <sip:1001@pbx.example.com>;tag=b27e1a1d33761e85846fc98f5f3a7e58.9f31\n"
                    "From: \"Operator 1001\" <sip:1001@pbx.example.com>;tag=7a3c9e1b5d2f4a6c8e0b\n"
                    "Call-ID: 3f9a1c7e5b2d4f6a8c0e1b3d5f7a9c1e3b5d\n"
                    "CSeq: 1 REGISTER\n"
                    "WWW-Authenticate: Digest realm=\"pbx.example.com\", "
                    "nonce=\"Y8t1aWO8s5j2c0H1b9vR3xq8Vn7pQw2Z\", qop=\"auth\"\n"
                    "Server: kamailio (5.6.3 (x86_64/linux))\n"),
            message("SIP/2.0 200 OK\n"
                    "Via: SIP/2.0/WSS "
                    "9k2lq0d8vh3c.invalid;rport=51234;received=203.0.113.7;branch="
                    "z9hG4bK5f1c9a7e2b3d4c6f8a0b1c2d\n"
                    "To: <sip:1001@pbx.example.com>;tag=b27e1a1d33761e85846fc98f5f3a7e58.a2c4\n"
                    "From: \"Operator 1001\" <sip:1001@pbx.example.com>;tag=7a3c9e1b5d2f4a6c8e0b\n"
                    "Call-ID: 3f9a1c7e5b2d4f6a8c0e1b3d5f7a9c1e3b5d\n"
                    "CSeq: 2 REGISTER\n"
                    "Contact: <sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob>;expires=600;reg-id=1;"
                    "+sip.instance=\"<urn:uuid:2f9c4b1e-7a3d-4e5f-9b8c-1d2e3f4a5b6c>\";received=\"sip:203.0."
                    "113.7:51234;transport=ws\"\n"
                    "Contact: <sip:1001@4d1e8c2a7b9f.invalid;transport=ws;ob>;expires=312;reg-id=1;"
                    "+sip.instance=\"<urn:uuid:8a7b6c5d-4e3f-2a1b-0c9d-8e7f6a5b4c3d>\";received=\"sip:198.51."
                    "100.20:60211;transport=ws\"\n"
                    "Supported: outbound\n"
                    "Server: kamailio (5.6.3 (x86_64/linux))\n"),
            message(
                "INVITE sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob SIP/2.0\n"
                "Record-Route: <sip:203.0.113.1:8443;transport=ws;r2=on;lr=on;ftag=as5f2a1b7c>\n"
                "Record-Route: <sip:10.0.0.5;r2=on;lr=on;ftag=as5f2a1b7c>\n"
                "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK8e1d.4a2b7c9d0e1f2a3b4c5d6e7f8a9b0c1d.0\n"
                "Via: SIP/2.0/UDP 10.0.0.9:5060;rport=5060;branch=z9hG4bK1a2b3c4d;received=10.0.0.9\n"
                "Via: SIP/2.0/UDP 10.0.0.12:5080;branch=z9hG4bK-524287-1---8c7e9d0a1b2c3d4e;rport\n"
                "Max-Forwards: 67\n"
                "From: \"+7 495 123-45-67\" <sip:+74951234567@pbx.example.com>;tag=as5f2a1b7c\n"
                "To: <sip:1001@pbx.example.com>\n"
                "Contact: <sip:+74951234567@10.0.0.9:5060>\n"
                "Call-ID: 6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@10.0.0.9\n"
                "CSeq: 102 INVITE\n"
                "User-Agent: Asterisk PBX 18.15.0\n"
                "Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, SUBSCRIBE, NOTIFY, INFO, PUBLISH, MESSAGE\n"
                "Supported: replaces, timer\n"
                "X-Queue: sales\n"
                "X-Campaign-Id: 42\n"
                "Content-Type: application/sdp\n",
                webrtcSdp()),
            message("SIP/2.0 180 Ringing\n" + answerDialog() + "Supported: outbound\n"),
            message("SIP/2.0 200 OK\n" + answerDialog() +
                        "Allow: INVITE,ACK,CANCEL,BYE,OPTIONS,INFO,REFER,NOTIFY,MESSAGE\n"
                        "Supported: outbound\n"
                        "Content-Type: application/sdp\n",
                    webrtcSdp()),
            message(
                "ACK sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob SIP/2.0\n"
                "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK8e1d.7c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f.0\n"
                "Max-Forwards: 69\n"
                "From: \"+7 495 123-45-67\" <sip:+74951234567@pbx.example.com>;tag=as5f2a1b7c\n"
                "To: <sip:1001@pbx.example.com>;tag=3e8a1c5b7d9f2e4a6c8b\n"
                "Call-ID: 6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@10.0.0.9\n"
                "CSeq: 102 ACK\n"),
            message(
                "BYE sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob SIP/2.0\n"
                "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK9f2e.1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e.0\n"
                "Via: SIP/2.0/UDP 10.0.0.9:5060;rport=5060;branch=z9hG4bK6d5c4b3a;received=10.0.0.9\n"
                "Max-Forwards: 69\n"
                "From: \"+7 495 123-45-67\" <sip:+74951234567@pbx.example.com>;tag=as5f2a1b7c\n"
                "To: <sip:1001@pbx.example.com>;tag=3e8a1c5b7d9f2e4a6c8b\n"
                "Call-ID: 6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@10.0.0.9\n"
                "CSeq: 103 BYE\n"
                "Reason: Q.850;cause=16;text=\"Normal call clearing\"\n"
                "User-Agent: Asterisk PBX 18.15.0\n"),
            message(
                "MESSAGE sip:1001@pbx.example.com SIP/2.0\n"
                "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK0a9b.8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f.0\n"
                "Via: SIP/2.0/UDP 10.0.0.20:5060;branch=z9hG4bK77e1a2b3;rport=5060\n"
                "Max-Forwards: 69\n"
                "From: <sip:supervisor@pbx.example.com>;tag=5b7d9f1a3c\n"
                "To: <sip:1001@pbx.example.com>\n"
                "Call-ID: 9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a3f2e\n"
                "CSeq: 1 MESSAGE\n"
                "Content-Type: application/json\n",
                "{\"type\":\"whisper\",\"from\":\"supervisor\",\"callId\":\"6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@"
                "10.0.0.9\","
                "\"text\":\"Offer the annual plan, customer asked "
                "twice.\",\"priority\":2,\"sentAt\":\"2026-12-27T16:02:11.512Z\"}"),
            message(
                "NOTIFY sip:1001@9k2lq0d8vh3c.invalid;transport=ws;ob SIP/2.0\n"
                "Via: SIP/2.0/WSS 203.0.113.1:8443;branch=z9hG4bK3c4d.5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b.0\n"
                "Via: SIP/2.0/UDP 10.0.0.9:5060;rport=5060;branch=z9hG4bK2e3f4a5b;received=10.0.0.9\n"
                "Max-Forwards: 69\n"
                "From: <sip:1002@pbx.example.com>;tag=as7c8d9e0f\n"
                "To: <sip:1001@pbx.example.com>;tag=3e8a1c5b7d9f2e4a6c8b\n"
                "Call-ID: 6c1f7a9e3b5d2f4a8c0e1b3d5f7a9c1e@10.0.0.9\n"
                "CSeq: 104 NOTIFY\n"
                "Event: refer;id=104\n"
                "Subscription-State: terminated;reason=noresource\n"
                "Contact: <sip:1002@10.0.0.9:5060>\n"
                "Content-Type: message/sipfrag;version=2.0\n",
                "SIP/2.0 200 OK\r\n"),
        };
        for (const Twin &twin : twins()) {
            all.push_back(twin.ascii);
            all.push_back(twin.utf8);
        }
        return all;
    }();
    return messages;
}

}  // namespace sip_bench
