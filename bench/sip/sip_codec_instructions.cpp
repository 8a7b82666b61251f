// Instruction counts of one decode, for callgrind: each run below decodes one message (or the whole
// corpus) `repeats` times, with our decoder or with sofia-sip's parser, and ends by calling
// sip_codec_run_end(). Under `valgrind --tool=callgrind --dump-before=sip_codec_run_end` every run
// is then a dump of its own; at exit the runs are listed on stdout in order, one "name repeats" per
// line (printed only then, so that printing is counted in no run).
// bench/sip/callgrind_figures.py runs this and prints the figures.

#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sip_codec_corpus.h"
#include "vexo_calling/sip_engine/message/codec.h"

extern "C" [[gnu::noinline]] void sip_codec_run_end() {
    asm volatile("");
}

namespace {

constexpr int repeats = 20;
std::vector<std::string> runs;

size_t vexoDecode(vexo::SipMessageDecoder &decoder, const std::string &frame) {
    const vexo::SipDecodeResult result = decoder.add(QByteArrayView(frame.data(), qsizetype(frame.size())));
    if (result.failure || result.messages.size() != 1) {
        std::fprintf(stderr, "corpus message does not decode: %s\n", frame.substr(0, 40).c_str());
        std::abort();
    }
    return size_t(result.messages.size());
}

size_t sofiaDecode(const std::string &frame) {
    msg_t *msg = msg_make(sip_default_mclass(), 0, frame.data(), ssize_t(frame.size()));
    if (!msg || msg_has_error(msg)) {
        std::fprintf(stderr, "sofia-sip does not parse: %s\n", frame.substr(0, 40).c_str());
        std::abort();
    }
    msg_destroy(msg);
    return 1;
}

void run(const std::string &name, const std::vector<const std::string *> &frames, bool ours) {
    vexo::SipMessageDecoder decoder;
    size_t count = 0;
    for (int i = 0; i < repeats; ++i) {
        for (const std::string *frame : frames)
            count += ours ? vexoDecode(decoder, *frame) : sofiaDecode(*frame);
    }
    if (count != frames.size() * repeats) std::abort();
    sip_codec_run_end();
    runs.push_back(name);
}

}  // namespace

int main() {
    std::vector<const std::string *> all;
    for (const std::string &frame : sip_bench::corpus()) all.push_back(&frame);
    // Whatever is set up once per process (static tables, allocator pools) is paid before the runs.
    run("warm-up", all, true);
    run("warm-up", all, false);
    for (const sip_bench::Twin &twin : sip_bench::twins()) {
        for (const bool ours : {true, false}) {
            const std::string who = ours ? "vexo/" : "sofia/";
            run(who + twin.name + "/ascii", {&twin.ascii}, ours);
            run(who + twin.name + "/utf8", {&twin.utf8}, ours);
        }
    }
    run("vexo/corpus", all, true);
    run("sofia/corpus", all, false);
    for (const std::string &name : runs) std::printf("%s %d\n", name.c_str(), repeats);
    return 0;
}
