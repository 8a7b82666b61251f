#pragma once

// The storage of large unary answers, used again by the answers that follow while calls keep
// coming. A megabyte answer in fresh memory costs a page fault for each of its pages, and on many
// streams at once the allocator hands such buffers back to the system and maps them anew call after
// call. Kept buffers go only to an answer once nobody else holds them (the caller has parsed and
// dropped the last answer), and all of them go when the last call in flight has ended, so an idle
// program keeps none.
//
//     auto lease = buffers->begin();              // one per call, until it settles
//     body = buffers->grow(std::move(body), need); // before an append that would regrow a large body
//     buffers->keep(body);                         // the answer, as it is handed on

#include <QByteArray>
#include <memory>
#include <vector>

namespace vexo::api {

class AnswerBuffers : public std::enable_shared_from_this<AnswerBuffers> {
public:
    // Answers smaller than this come from the allocator's heap anyway and are not kept.
    static constexpr qsizetype keptFrom = 128 * 1024;
    static constexpr std::size_t maxKept = 16;
    static constexpr qsizetype maxKeptBytes = 64LL << 20;

    // A call in flight; the last one to end lets go of every kept buffer.
    class Lease {
    public:
        explicit Lease(std::shared_ptr<AnswerBuffers> owner) : owner_(std::move(owner)) { ++owner_->calls_; }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() {
            if (--owner_->calls_ == 0) owner_->kept_.clear();
        }

    private:
        std::shared_ptr<AnswerBuffers> owner_;
    };

    std::unique_ptr<Lease> begin() { return std::make_unique<Lease>(shared_from_this()); }

    // `body` with room for `need` bytes: in a kept buffer that nobody holds any more, with `body`'s
    // bytes copied in, when `need` is large and there is one; `body` itself otherwise.
    QByteArray grow(QByteArray body, qsizetype need);
    // Keeps a share of a large answer's storage for the answers after it.
    void keep(const QByteArray &answer);

    std::size_t keptCount() const { return kept_.size(); }

private:
    std::vector<QByteArray> kept_;
    int calls_ = 0;
};

}  // namespace vexo::api
