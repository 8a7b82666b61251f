#include "vexo_calling_integration/lazy_audio_player.h"

#include <optional>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

using audio::AudioPlayer;
using audio::AudioReleaseMode;
using audio::AudioSource;
using audio::PlaybackCompleted;

class LazyAudioPlayer final : public AudioPlayer {
public:
    explicit LazyAudioPlayer(audio::AudioPlayerFactory factory) : state_(std::make_shared<State>()) {
        state_->factory = std::move(factory);
    }

    async::Future<void> setReleaseMode(AudioReleaseMode mode) override {
        return call([mode](AudioPlayer &player) { return player.setReleaseMode(mode); });
    }
    async::Future<void> setVolume(double volume) override {
        return call([volume](AudioPlayer &player) { return player.setVolume(volume); });
    }
    async::Future<void> setSource(AudioSource source) override {
        return call([&source](AudioPlayer &player) { return player.setSource(std::move(source)); });
    }
    async::Future<void> start() override {
        return call([](AudioPlayer &player) { return player.start(); });
    }
    async::Future<void> pause() override {
        return call([](AudioPlayer &player) { return player.pause(); });
    }
    async::Future<void> seek(async::Duration position) override {
        return call([position](AudioPlayer &player) { return player.seek(position); });
    }
    async::Future<void> stop() override {
        return call([](AudioPlayer &player) { return player.stop(); });
    }
    async::Future<void> release() override {
        return call([](AudioPlayer &player) { return player.release(); });
    }
    async::Future<std::optional<async::Duration>> currentPosition() override {
        return call([](AudioPlayer &player) { return player.currentPosition(); });
    }
    async::Future<std::optional<async::Duration>> duration() override {
        return call([](AudioPlayer &player) { return player.duration(); });
    }
    async::Stream<PlaybackCompleted> completions() const override { return state_->completions.stream(); }

    async::Future<void> dispose() override {
        if (!disposed_) disposed_ = disposeOnce(state_);
        return *disposed_;
    }

private:
    template <class F>
    auto call(F operation) -> decltype(operation(std::declval<AudioPlayer &>())) {
        using Result = decltype(operation(std::declval<AudioPlayer &>()));
        if (disposed_ && !state_->player)
            return Result::failed(StateError(QStringLiteral("Audio player is disposed.")));
        return operation(player());
    }

    AudioPlayer &player() {
        State &state = *state_;
        if (!state.player) {
            state.player = state.factory();
            state.forwarded = state.player->completions().listen(
                [&state](const PlaybackCompleted &completed) { state.completions.add(completed); });
        }
        return *state.player;
    }

    // The state outlives the player when its owner lets go of it before the dispose is over.
    struct State {
        audio::AudioPlayerFactory factory;
        std::unique_ptr<AudioPlayer> player;
        async::StreamController<PlaybackCompleted> completions{async::Delivery::asynchronous};
        async::StreamSubscription forwarded;
    };

    static async::Future<void> disposeOnce(std::shared_ptr<State> state) {
        std::exception_ptr failure;
        if (state->player) {
            try {
                co_await state->player->dispose();
            } catch (...) {
                failure = std::current_exception();
            }
            state->forwarded = {};
        }
        co_await state->completions.close();
        if (failure) std::rethrow_exception(failure);
    }

    std::shared_ptr<State> state_;
    std::optional<async::Future<void>> disposed_;
};

}  // namespace

audio::AudioPlayerFactory lazyAudioPlayers(audio::AudioPlayerFactory factory) {
    return [factory = std::move(factory)]() -> std::unique_ptr<AudioPlayer> {
        return std::make_unique<LazyAudioPlayer>(factory);
    };
}

}  // namespace vexo
