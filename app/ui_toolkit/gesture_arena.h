// Per-pointer competition between gesture recognisers: the first member to
// accept wins, the rest are rejected; a closed arena with one member left
// gives it the win, and the pointer's release sweeps the arena for the
// first member still in it.
#pragma once

#include <map>
#include <vector>

namespace quorvex::ui {

enum class GestureDisposition { accepted, rejected };

class GestureArenaMember {
 public:
  virtual ~GestureArenaMember() = default;
  virtual void acceptGesture(int pointer) = 0;
  virtual void rejectGesture(int pointer) = 0;
};

class GestureArenaManager {
 public:
  void add(int pointer, GestureArenaMember* member);
  // No new members after this; resolves an arena of one.
  void close(int pointer);
  // On release: the first remaining member wins unless the arena is held.
  void sweep(int pointer);
  void hold(int pointer);
  void release(int pointer);
  void resolve(int pointer, GestureArenaMember* member, GestureDisposition disposition);
  // Forgets a member everywhere without calling it (it is being destroyed).
  void removeMember(GestureArenaMember* member);
  bool hasArena(int pointer) const { return arenas_.count(pointer) != 0; }

 private:
  struct Arena {
    std::vector<GestureArenaMember*> members;
    bool isOpen = true;
    bool isHeld = false;
    bool hasPendingSweep = false;
    GestureArenaMember* eagerWinner = nullptr;
  };
  void tryToResolve(int pointer);
  void resolveInFavorOf(int pointer, GestureArenaMember* member);
  std::map<int, Arena> arenas_;
};

}  // namespace quorvex::ui
