#include "vexo_client_contracts/testing/fake_local_file_gateway.h"

namespace vexo {

async::Future<std::optional<VexoLocalFile>> FakeLocalFileGateway::pickFile(VexoLocalFilePickRequest request) {
    pickRequests_.append(request);
    using Result = async::Future<std::optional<VexoLocalFile>>;
    if (pickFailure_) return Result::failed(failureOf(*pickFailure_, request.maxBytes()));
    if (pickAnswer_ && pickAnswer_->bytes().size() > request.maxBytes()) {
        return Result::failed(
            VexoLocalFileException::fileTooLarge(pickAnswer_->bytes().size(), request.maxBytes()));
    }
    return Result::completed(pickAnswer_);
}

async::Future<bool> FakeLocalFileGateway::saveFile(VexoLocalFileSaveRequest request) {
    saveRequests_.append(request);
    if (saveFailure_) return async::Future<bool>::failed(failureOf(*saveFailure_, 0));
    if (saveAnswer_) savedFiles_.append(request);
    return async::Future<bool>::completed(saveAnswer_);
}

void FakeLocalFileGateway::answerPick(std::optional<VexoLocalFile> file) {
    pickAnswer_ = std::move(file);
    pickFailure_.reset();
}

void FakeLocalFileGateway::failPickWith(VexoLocalFileFailureKind kind) {
    pickFailure_ = kind;
}

void FakeLocalFileGateway::answerSave(bool saved) {
    saveAnswer_ = saved;
    saveFailure_.reset();
}

void FakeLocalFileGateway::failSaveWith(VexoLocalFileFailureKind kind) {
    saveFailure_ = kind;
}

VexoLocalFileException FakeLocalFileGateway::failureOf(VexoLocalFileFailureKind kind, qint64 maxBytes) {
    switch (kind) {
        case VexoLocalFileFailureKind::fileTooLarge:
            return VexoLocalFileException::fileTooLarge(maxBytes + 1, maxBytes);
        case VexoLocalFileFailureKind::unreadable:
            return VexoLocalFileException::unreadable();
        case VexoLocalFileFailureKind::saveFailed:
            return VexoLocalFileException::saveFailed();
    }
    return VexoLocalFileException::unreadable();
}

}  // namespace vexo
