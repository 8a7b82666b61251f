// Arbitrary bytes as a workbook for the supervisor's bounded reader: the streaming reader must give
// exactly what the plain tree reading gives (the same worksheet, or the same kind and message);
// crashes, leaks and any other exception are findings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client_supervisor/files/testing/xlsx_oracle.h"
#include "client_supervisor/files/tests/fuzz/workbook_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace vexo;
    const QByteArray bytes = testing::workbookFromFuzzInput(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QString streamed = testing::readXlsxOutcome(bytes);
    const QString plain = testing::oracleXlsxOutcome(bytes);
    if (streamed != plain) {
        std::fprintf(stderr, "reader:\n%s\nplain reading:\n%s\n", qPrintable(streamed), qPrintable(plain));
        std::abort();
    }
    return 0;
}
