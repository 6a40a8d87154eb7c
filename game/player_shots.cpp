// The player: walking along the ground, the hit sequence (spin, vanish, rise out of the
// ground), its two shots and the Q key that abandons the game. Relies on the hold counters
// of the frame loop and on vomur.h through the shared draw and sound calls.
#include "game_state.h"
#include "vomur.h"

namespace {

constexpr int kHitPieces[4] = {4, 1, 2, 3};
constexpr int kWalkRightFirstPiece = 24;
constexpr int kWalkLeftFirstPiece = 32;
constexpr int kStandingPiece = 8;
constexpr int kRisingPiece = 29;
constexpr int kShotPiece = 0;

// Takes the first inactive slot in g.shots and starts it at the player's x, 16 below the player's
// y, then plays the shot sound. When every slot is active, nothing starts and no sound plays.
void StartShot() {
    GameVariables& g = g_game;
    for (PlayerShot& shot : g.shots) {
        if (shot.active) continue;
        shot.active = 1;
        shot.x = g.player.x;
        shot.y = g.player.y + 16.0;
        PlayGameSound(kSoundShot);
        return;
    }
}

// hit_counter goes up once at the end of every call, and a stage change sets it to 0 just before
// that. So each later stage starts with a count of 1. Stages 1 to 3 each show their piece for 4
// calls (counts 1 to 4). Stage 4 draws nothing for 21 calls.
void DrawHitSequence() {
    PlayerRecord& p = g_game.player;
    switch (p.hit_stage) {
        case 0:
        case 1:
        case 2:
        case 3:
            DrawPiece(p.x, p.y, kHitPieces[p.hit_stage]);
            if (p.hit_counter > 3) {
                ++p.hit_stage;
                p.hit_counter = 0;
            }
            break;
        case 4:
            if (p.hit_counter > 20) {
                p.hit_stage = 5;
                // Stage 5 then lifts the player 1 per call for 25 calls (counts 1 to 25). That
                // ends at y 368, the y ResetPlayAndClock gives the player.
                p.y = 393.0;
                p.hit_counter = 0;
            }
            break;
        case 5:
            DrawPiece(p.x, p.y, kRisingPiece);
            // bg2 is drawn after the piece, so it covers the part of the rising piece that lies
            // below y 400.
            DrawWholeGraph(0, 400, g_game.bg2);
            if (p.hit_counter >= 25) p.hit_stage = 6;
            // rising lets UpdatePlayerMovement move the player sideways even though hit is still
            // nonzero.
            p.rising = 1;
            p.y -= 1.0;
            break;
        case 6:
            // The count carried over from stage 5 is 26 here, so this stage ends on its first
            // call.
            if (p.hit_counter > 1) {
                p.hit_stage = 0;
                p.hit = 0;
                p.rising = 0;
            }
            break;
        default:
            break;
    }
    ++p.hit_counter;
}

// Cycles walk_stage through 0 to 4, drawing first_piece plus the stage. walk_counter runs 1, 2, 3,
// 4, so each piece shows for 4 calls before the next.
void DrawWalk(int first_piece) {
    PlayerRecord& p = g_game.player;
    DrawPiece(p.x, p.y, first_piece + p.walk_stage);
    if (p.walk_counter > 3) {
        p.walk_stage = p.walk_stage == 4 ? 0 : p.walk_stage + 1;
        p.walk_counter = 1;
    } else {
        ++p.walk_counter;
    }
}

}  // namespace

// Any nonzero hold count moves the player, either from the keyboard or from the pad.
bool LeftHeld() { return g_game.key_hold[kApiKeyLeft] > 0 || CheckStatePad(g_game.pad_bit[kPadLeft]) > 0; }
bool RightHeld() { return g_game.key_hold[kApiKeyRight] > 0 || CheckStatePad(g_game.pad_bit[kPadRight]) > 0; }
// Only a hold count of exactly 1 counts, so a held button fires once and does not repeat.
bool FirePressed() {
    return g_game.key_hold[kApiKeyZ] == 1 || CheckStatePad(g_game.pad_bit[kPadButton1]) == 1 ||
           CheckStatePad(g_game.pad_bit[kPadButton2]) == 1;
}

// If both directions are held, the player moves left and then right, for no net change, and ends
// up facing right. Because steps are 2 and x starts even, the x > 0 test lets x reach 0 exactly.
void UpdatePlayerMovement() {
    PlayerRecord& p = g_game.player;
    const bool left = LeftHeld();
    const bool right = RightHeld();
    if (p.x > 0 && p.hit == 0 && left) {
        p.facing_left = 1;
        p.facing_right = 0;
        p.x -= 2.0;
    }
    if (p.x < 384 && p.hit == 0 && right) {
        p.facing_left = 0;
        p.facing_right = 1;
        p.x += 2.0;
    }
    // Clearing both flags makes DrawPlayer show the standing piece. During a hit the flags are
    // kept as they were.
    if (p.hit == 0 && !left && !right) p.facing_left = p.facing_right = 0;
    // While rising, hit is nonzero, so the checks above are skipped. This block allows a wider
    // right limit of 416.
    if (p.rising == 1) {
        if (p.x > 0 && left) p.x -= 2.0;
        if (p.x < 416 && right) p.x += 2.0;
    }
}

void CheckQuitKey() {
    GameVariables& g = g_game;
    // Any nonzero hold count quits, including the first frame of the press.
    if (g.key_hold[kApiKeyQ] == 0) return;
    g.state = kStateQuitToTitle;
    g.music_started = 0;
    ResetGame();
    g.score = 0;
    g.ranking_position = 0;
}

void UpdatePlayerShots() {
    GameVariables& g = g_game;
    // After a shot, fire_cooldown goes from 0 to 1 and then to 2 on the next two calls. A shot can
    // fire only on the third call, so at most one shot goes out every 3 calls.
    if (g.player.fire_cooldown < 2) {
        ++g.player.fire_cooldown;
    } else if (g.player.hit == 0 && FirePressed()) {
        g.player.fire_cooldown = 0;
        g.shots_fired += 1.0;
        StartShot();
    }
    for (PlayerShot& shot : g.shots) {
        if (!shot.active) continue;
        // A shot starting at y 384 passes below -32 after 27 moves of 16.
        shot.y -= 16.0;
        DrawPiece(shot.x, shot.y, kShotPiece);
        if (shot.y < -32.0) {
            shot.active = 0;
            // A parked shot sits at -960, the same value ResetPlayAndClock uses for its shots.
            shot.y = -960.0;
        }
    }
}

void DrawPlayer() {
    PlayerRecord& p = g_game.player;
    if (p.hit == 1) DrawHitSequence();
    // DrawHitSequence may have cleared hit in its last stage, so the standing or walking piece is
    // drawn in that same call.
    if (p.hit != 0) return;
    if (p.facing_left == 0 && p.facing_right == 0) {
        DrawPiece(p.x, p.y, kStandingPiece);
    } else if (p.facing_left == 1) {
        DrawWalk(kWalkLeftFirstPiece);
    } else {
        DrawWalk(kWalkRightFirstPiece);
    }
}
