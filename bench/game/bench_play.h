// A play state for the game benchmarks: bound to the graphics context (frame factor 1) with its
// lists set up, its view, camera and collision list built, over a matrix stack of its own. It is
// the running play state while it lives.
#pragma once

#include "game/camera.h"
#include "game/graph.h"
#include "game/m_collision_obj.h"
#include "game/play.h"
#include "game/view.h"
#include "static/gamemath/matrix.h"

#include <cstring>
#include <new>

namespace orv::bench {

struct BenchPlay {
    Matrix4f stack[kMatrixStackDepth];
    PlayState* play;
    BenchPlay() {
        play = static_cast<PlayState*>(::operator new (sizeof(PlayState), std::align_val_t{16}));
        std::memset(static_cast<void*>(play), 0, sizeof(PlayState));
        play->state.graph = graph_context();
        graph_context()->frame_factor = 1.0;
        mtxstk_init_at(stack);
        graph_setup_lists(graph_context());
        view_ct(&play->view, graph_context());
        camera_ct(play);
        collider_check_list_ct(play, &play->collision_check);
        play_running = play;
    }
    ~BenchPlay() {
        play_running = nullptr;
        ::operator delete (play, std::align_val_t{16});
    }
    BenchPlay(const BenchPlay&) = delete;
    BenchPlay& operator=(const BenchPlay&) = delete;
};

} // namespace orv::bench
