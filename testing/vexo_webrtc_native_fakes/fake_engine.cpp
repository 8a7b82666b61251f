// A stand-in engine library for one case of the plugin's loader, chosen by VEXO_FAKE_ROW. Offsets are
// written out here on purpose instead of taken from the engine's interface header: the loader reads
// through that header, so a wrong constant in it shows up as a case that fails.
//
// Nothing here may keep the library mapped after dlclose: no function-local statics of inline
// functions or templates (GNU unique symbols), no thread_local, nothing of the C++ library that
// registers itself. Counters are plain internal variables.

#include <cstdint>
#include <cstring>

namespace {

enum class Row {
    good,
    missing_version_export,
    version_two,
    missing_get_api_export,
    core_not_offered,
    core_refused,
    core_size_183,
    core_wrong_id,
    core_null_function,
    core_size_200,
    build_status_failed,
    build_size_271,
    build_record_version_2,
    build_both_link_bits,
    build_no_link_bit,
    build_capability_bit1_clear,
    build_empty_implementation,
    build_identifier_unterminated,
    revision_case,
    digest_63,
    digest_non_hex,
    not_linked_with_revision,
    not_linked,
    tables_not_offered,
    call_v1_refused,
    call_v1_size_272,
    call_v1_reserved_slot,
    call_v1_core_differs,
    call_v1_mask_zero,
    call_v1_null_submit,
    call_v1_trailing_slot,
    microphone_test_size_200,
    microphone_recording_core2_differs,
};
constexpr Row kRow = Row::VEXO_FAKE_ROW;

constexpr char kRevision[] = VEXO_WEBRTC_REVISION;
constexpr char kDigest[] = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";

unsigned exportCalls = 0;
int engineObject = 0;

void put32(void *base, unsigned offset, std::uint32_t value) {
    unsigned char *bytes = static_cast<unsigned char *>(base) + offset;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put64(void *base, unsigned offset, std::uint64_t value) {
    unsigned char *bytes = static_cast<unsigned char *>(base) + offset;
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

template <typename Function>
void putFunction(void *base, unsigned offset, Function *function) {
    put64(base, offset, reinterpret_cast<std::uintptr_t>(function));
}

std::uint32_t get32(const void *base, unsigned offset) {
    const unsigned char *bytes = static_cast<const unsigned char *>(base) + offset;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void putText(void *base, unsigned offset, const char *text) {
    std::memcpy(static_cast<unsigned char *>(base) + offset, text, std::strlen(text));
}

// ---- Core functions ----

std::uint32_t getBuildRecord(void *record) {
    if (kRow == Row::build_status_failed) return 1;
    put32(record, 0, kRow == Row::build_size_271 ? 271 : 272);
    put32(record, 4, kRow == Row::build_record_version_2 ? 2 : 1);
    put32(record, 8, 1);
    const bool linked = kRow != Row::not_linked && kRow != Row::not_linked_with_revision;
    std::uint32_t linkFlags = linked ? 1 : 2;
    if (kRow == Row::build_both_link_bits) linkFlags = 3;
    if (kRow == Row::build_no_link_bit) linkFlags = 0;
    put32(record, 12, linkFlags);
    // Bits 0 and 1 always; 2 (transitions) and 10 (multiple calls) as a real engine would report.
    std::uint64_t capabilities = 0x3 | 0x4 | 0x400;
    if (kRow == Row::build_capability_bit1_clear) capabilities &= ~std::uint64_t{0x2};
    put64(record, 16, capabilities);
    putText(record, 24, "fake engine");
    if (kRow != Row::build_empty_implementation) putText(record, 56, "fake-native");
    if (linked || kRow == Row::not_linked_with_revision) {
        char revision[41] = {};
        std::memcpy(revision, kRevision, 40);
        if (kRow == Row::revision_case) {
            for (char &c : revision) {
                if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
            }
        }
        putText(record, 88, revision);
    }
    if (kRow == Row::build_identifier_unterminated) {
        std::memset(static_cast<unsigned char *>(record) + 129, 'b', 64);
    } else {
        putText(record, 129, "fake-build-1");
    }
    if (linked) {
        char digest[65] = {};
        std::memcpy(digest, kDigest, 64);
        if (kRow == Row::digest_63) digest[63] = '\0';
        if (kRow == Row::digest_non_hex) digest[17] = 'g';
        putText(record, 193, digest);
    }
    return 0;
}

std::uint32_t createEngine(const void *parameters, void **engine) {
    if (get32(parameters, 0) != 72) return 1;
    *engine = &engineObject;
    return 0;
}

std::uint32_t otherCreateEngine(const void *parameters, void **engine) {
    return createEngine(parameters, engine);
}

std::uint32_t setEventCallback(void *, void (*)(void *, const void *), void *) {
    return 0;
}

std::uint32_t readState(void *, void *record) {
    put32(record, 4, 1);
    return 0;
}

std::uint32_t function5(void *) {
    return 0;
}

std::uint32_t destroyEngine(void *) {
    return 0;
}

std::uint32_t otherDestroyEngine(void *engine) {
    return destroyEngine(engine);
}

std::uint32_t submit(void *, const void *, void (*)(void *, const void *), void *) {
    return 3;
}

std::uint32_t microphoneStart(void *, void *) {
    return 3;
}
std::uint32_t microphoneWithGeneration(void *, std::uint64_t, void *) {
    return 3;
}
std::uint32_t recordingFinish(void *, std::uint64_t, void *, std::uint32_t, void *) {
    return 3;
}

// The common part of every table: size, id, the six core functions.
void putCommon(void *table, std::uint32_t size, std::uint32_t id) {
    put32(table, 0, size);
    put32(table, 4, id);
    putFunction(table, 8, &getBuildRecord);
    putFunction(table, 16, &createEngine);
    putFunction(table, 24, &setEventCallback);
    putFunction(table, 32, &readState);
    putFunction(table, 40, &function5);
    putFunction(table, 48, &destroyEngine);
}

[[maybe_unused]] std::uint32_t coreTable(void *table) {
    if (kRow == Row::core_not_offered) return 3;
    if (kRow == Row::core_refused) return 7;
    std::uint32_t size = 184;
    if (kRow == Row::core_size_183) size = 183;
    if (kRow == Row::core_size_200) size = 200;
    putCommon(table, size, kRow == Row::core_wrong_id ? 2 : 1);
    if (kRow == Row::core_null_function) put64(table, 40, 0);
    return 0;
}

bool offersCallTable(std::uint32_t id) {
    switch (kRow) {
        case Row::good:
            return id == 4;
        case Row::call_v1_refused:
        case Row::call_v1_size_272:
        case Row::call_v1_reserved_slot:
        case Row::call_v1_core_differs:
        case Row::call_v1_mask_zero:
        case Row::call_v1_null_submit:
        case Row::call_v1_trailing_slot:
            return id == 2;
        default:
            return false;
    }
}

[[maybe_unused]] std::uint32_t callTable(std::uint32_t id, void *table) {
    if (!offersCallTable(id)) return 3;
    if (kRow == Row::call_v1_refused) return 7;
    putCommon(table, kRow == Row::call_v1_size_272 ? 272 : 264, id);
    if (kRow == Row::call_v1_reserved_slot) put64(table, 56 + 8 * 15, 1);
    if (kRow == Row::call_v1_core_differs) putFunction(table, 48, &otherDestroyEngine);
    put64(table, 184, kRow == Row::call_v1_mask_zero ? 0 : 0x3FE);  // kinds 1-9
    if (kRow != Row::call_v1_null_submit) putFunction(table, 192, &submit);
    if (kRow == Row::call_v1_trailing_slot) put64(table, 256, 1);
    return 0;
}

bool offersMicrophoneTables() {
    return kRow == Row::good || kRow == Row::microphone_test_size_200 ||
           kRow == Row::microphone_recording_core2_differs;
}

[[maybe_unused]] std::uint32_t microphoneTestTable(void *table) {
    if (!offersMicrophoneTables()) return 3;
    putCommon(table, kRow == Row::microphone_test_size_200 ? 200 : 208, 5);
    putFunction(table, 184, &microphoneStart);
    putFunction(table, 192, &microphoneWithGeneration);
    putFunction(table, 200, &microphoneWithGeneration);
    return 0;
}

[[maybe_unused]] std::uint32_t microphoneRecordingTable(void *table) {
    if (!offersMicrophoneTables()) return 3;
    putCommon(table, 216, 6);
    if (kRow == Row::microphone_recording_core2_differs) putFunction(table, 16, &otherCreateEngine);
    putFunction(table, 184, &microphoneStart);
    putFunction(table, 192, &microphoneWithGeneration);
    putFunction(table, 200, &recordingFinish);
    putFunction(table, 208, &microphoneWithGeneration);
    return 0;
}

}  // namespace

extern "C" {

#ifndef VEXO_FAKE_ROW_missing_version_export
__attribute__((visibility("default"))) std::int32_t vexo_webrtc_native_abi_version_v1() {
    ++exportCalls;
    return kRow == Row::version_two ? 2 : 1;
}
#endif

#ifndef VEXO_FAKE_ROW_missing_get_api_export
__attribute__((visibility("default"))) std::uint32_t vexo_webrtc_native_get_api_v1(std::uint32_t id,
                                                                                   void *table) {
    ++exportCalls;
    // Never write past the size the caller asked for.
    unsigned char buffer[512] = {};
    const std::uint32_t asked = get32(table, 0);
    std::uint32_t status = 3;
    switch (id) {
        case 1:
            status = coreTable(buffer);
            break;
        case 2:
        case 3:
        case 4:
            status = callTable(id, buffer);
            break;
        case 5:
            status = microphoneTestTable(buffer);
            break;
        case 6:
            status = microphoneRecordingTable(buffer);
            break;
        default:
            break;
    }
    if (status == 0) std::memcpy(table, buffer, asked < sizeof buffer ? asked : sizeof buffer);
    return status;
}
#endif

// How often the two exports were called since the library was mapped.
__attribute__((visibility("default"))) unsigned vexo_webrtc_native_fake_export_calls() {
    return exportCalls;
}
}
