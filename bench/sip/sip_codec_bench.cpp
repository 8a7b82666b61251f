// Decode and encode throughput of the SIP codec next to sofia-sip's parser and printer on the same
// corpus. Each decode is one frame as the transport delivers it; each encode writes one parsed
// message. Counters: messages per second (items) and bytes per second.

#include <benchmark/benchmark.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_alloc.h>

#include <cstdio>
#include <cstdlib>

#include "sip_codec_corpus.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/transaction/response_classifier.h"

namespace {

qint64 corpusBytes() {
    qint64 bytes = 0;
    for (const std::string &m : sip_bench::corpus()) bytes += qint64(m.size());
    return bytes;
}

// Kept out of line so that an instruction profile (callgrind) can attribute one decoded frame to
// one call, destruction of the result included.
[[gnu::noinline]] size_t vexoDecodeOne(vexo::SipMessageDecoder &decoder, const std::string &frame) {
    return size_t(decoder.add(QByteArrayView(frame.data(), qsizetype(frame.size()))).messages.size());
}

[[gnu::noinline]] size_t sofiaDecodeOne(const std::string &frame) {
    msg_t *msg = msg_make(sip_default_mclass(), 0, frame.data(), ssize_t(frame.size()));
    const size_t complete = msg && !msg_has_error(msg) ? 1 : 0;
    msg_destroy(msg);
    return complete;
}

[[gnu::noinline]] size_t vexoEncodeOne(const vexo::SipMessageEncoder &encoder,
                                       const vexo::SipMessage &message) {
    return size_t(encoder.encode(message).size());
}

[[gnu::noinline]] size_t sofiaEncodeOne(msg_t *msg) {
    size_t length = 0;
    char *text = msg_as_string(nullptr, msg, msg_object(msg), 0, &length);
    std::free(text);
    return length;
}

std::vector<vexo::SipMessage> decodedCorpus() {
    std::vector<vexo::SipMessage> messages;
    vexo::SipMessageDecoder decoder;
    for (const std::string &frame : sip_bench::corpus()) {
        vexo::SipDecodeResult result = decoder.add(QByteArrayView(frame.data(), qsizetype(frame.size())));
        if (result.failure || result.messages.size() != 1) {
            std::fprintf(stderr, "corpus message does not decode: %s\n", frame.substr(0, 40).c_str());
            std::abort();
        }
        messages.push_back(result.messages.front());
    }
    return messages;
}

void finish(benchmark::State &state) {
    state.SetItemsProcessed(state.iterations() * qint64(sip_bench::corpus().size()));
    state.SetBytesProcessed(state.iterations() * corpusBytes());
}

void BM_VexoDecode(benchmark::State &state) {
    vexo::SipMessageDecoder decoder;
    for (auto _ : state) {
        size_t count = 0;
        for (const std::string &frame : sip_bench::corpus()) count += vexoDecodeOne(decoder, frame);
        benchmark::DoNotOptimize(count);
    }
    finish(state);
}

void BM_SofiaDecode(benchmark::State &state) {
    for (const std::string &frame : sip_bench::corpus()) {
        if (sofiaDecodeOne(frame) != 1) {
            state.SkipWithError("sofia-sip does not parse the corpus");
            return;
        }
    }
    for (auto _ : state) {
        size_t count = 0;
        for (const std::string &frame : sip_bench::corpus()) count += sofiaDecodeOne(frame);
        benchmark::DoNotOptimize(count);
    }
    finish(state);
}

void BM_VexoEncode(benchmark::State &state) {
    const std::vector<vexo::SipMessage> messages = decodedCorpus();
    const vexo::SipMessageEncoder encoder;
    for (auto _ : state) {
        size_t bytes = 0;
        for (const vexo::SipMessage &message : messages) bytes += vexoEncodeOne(encoder, message);
        benchmark::DoNotOptimize(bytes);
    }
    finish(state);
}

void BM_SofiaEncode(benchmark::State &state) {
    std::vector<msg_t *> messages;
    for (const std::string &frame : sip_bench::corpus()) {
        messages.push_back(msg_make(sip_default_mclass(), 0, frame.data(), ssize_t(frame.size())));
    }
    for (auto _ : state) {
        size_t bytes = 0;
        for (msg_t *msg : messages) bytes += sofiaEncodeOne(msg);
        benchmark::DoNotOptimize(bytes);
    }
    for (msg_t *msg : messages) msg_destroy(msg);
    finish(state);
}

// A response whose one Reason entry carries `range(0)` distinct parameter names: the time per name
// must stay flat, since a peer chooses the count (up to what one head can hold).
void BM_ClassifyHostileReason(benchmark::State &state) {
    QString reason = QStringLiteral("Q.850");
    for (qint64 i = 0; i < state.range(0); ++i) reason += QStringLiteral(";p") + QString::number(i);
    const vexo::SipMessage response(vexo::SipStatusLine(486, QStringLiteral("Busy Here")),
                                    {vexo::SipHeader(QStringLiteral("Reason"), reason)});
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexo::SipResponseClassifier::instance().classify(
            response, vexo::SipResponseContext::initialInvite, QStringLiteral("INVITE")));
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_VexoDecode);
BENCHMARK(BM_SofiaDecode);
BENCHMARK(BM_VexoEncode);
BENCHMARK(BM_SofiaEncode);
BENCHMARK(BM_ClassifyHostileReason)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
