#pragma once

// The calling controller's directory, answered from the current snapshot of the server session's
// cached directory, never by loading. One instance serves every calling session of the program;
// directories come and go with server sessions through attach(). Without one every lookup answers
// none and every dialled text becomes a manual intent. UI thread only.
//
//     ApplicationCallingDirectory directory;
//     directory.attach(apiSession->directory());
//     auto intent = co_await directory.buildOutgoingIntent(QStringLiteral("101"));

#include <memory>

#include "vexo_calling_integration/context/vexo_calling_directory.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

class ApplicationCallingDirectory final : public VexoCallingDirectory {
public:
    void attach(std::shared_ptr<DirectoryRepository> directory) { directory_ = std::move(directory); }
    const std::shared_ptr<DirectoryRepository> &directory() const { return directory_; }

    async::Future<std::optional<VexoResolvedUser>> resolveUser(VexoUserLookup lookup) override;
    async::Future<std::optional<VexoResolvedQueue>> resolveQueue(VexoQueueLookup lookup) override;
    async::Future<std::optional<VexoResolvedCampaign>> resolveCampaign(VexoCampaignLookup lookup) override;
    async::Future<std::optional<VexoResolvedCustomer>> resolveCustomer(VexoCustomerLookup lookup) override;
    async::Future<VexoOutgoingCallIntent> buildOutgoingIntent(QString dialText) override;

    std::optional<VexoResolvedUser> findUser(const VexoUserLookup &lookup) const;
    std::optional<VexoResolvedQueue> findQueue(const VexoQueueLookup &lookup) const;

private:
    std::shared_ptr<DirectoryRepository> directory_;
};

// The user part of a SIP address: "<sip:Op_12@pbx;transport=ws>" gives "Op_12", case kept; none
// when nothing is left.
std::optional<QString> sipUserPart(const QString &address);

}  // namespace vexo
