#include "app/ui_toolkit/gesture_arena.h"

#include <algorithm>

namespace quorvex::ui {

void GestureArenaManager::add(int pointer, GestureArenaMember* member) {
  Arena& arena = arenas_[pointer];
  if (!arena.isOpen) return;
  if (std::find(arena.members.begin(), arena.members.end(), member) == arena.members.end())
    arena.members.push_back(member);
}

void GestureArenaManager::close(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  it->second.isOpen = false;
  tryToResolve(pointer);
}

void GestureArenaManager::sweep(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  if (it->second.isHeld) {
    it->second.hasPendingSweep = true;
    return;
  }
  Arena arena = std::move(it->second);
  arenas_.erase(it);
  if (arena.members.empty()) return;
  arena.members.front()->acceptGesture(pointer);
  for (std::size_t i = 1; i < arena.members.size(); ++i) arena.members[i]->rejectGesture(pointer);
}

void GestureArenaManager::hold(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it != arenas_.end()) it->second.isHeld = true;
}

void GestureArenaManager::release(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  it->second.isHeld = false;
  if (it->second.hasPendingSweep) sweep(pointer);
}

void GestureArenaManager::resolve(int pointer, GestureArenaMember* member, GestureDisposition disposition) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;  // already resolved
  Arena& arena = it->second;
  auto pos = std::find(arena.members.begin(), arena.members.end(), member);
  if (pos == arena.members.end()) return;
  if (disposition == GestureDisposition::rejected) {
    arena.members.erase(pos);
    if (arena.eagerWinner == member) arena.eagerWinner = nullptr;
    member->rejectGesture(pointer);
    if (!arena.isOpen) tryToResolve(pointer);
  } else if (arena.isOpen) {
    if (!arena.eagerWinner) arena.eagerWinner = member;
  } else {
    resolveInFavorOf(pointer, member);
  }
}

void GestureArenaManager::removeMember(GestureArenaMember* member) {
  for (auto it = arenas_.begin(); it != arenas_.end();) {
    auto& m = it->second.members;
    m.erase(std::remove(m.begin(), m.end(), member), m.end());
    if (it->second.eagerWinner == member) it->second.eagerWinner = nullptr;
    if (m.empty() && !it->second.isOpen) {
      it = arenas_.erase(it);
    } else {
      ++it;
    }
  }
}

void GestureArenaManager::tryToResolve(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena& arena = it->second;
  if (arena.members.size() == 1) {
    resolveInFavorOf(pointer, arena.members.front());
  } else if (arena.members.empty()) {
    arenas_.erase(it);
  } else if (arena.eagerWinner) {
    resolveInFavorOf(pointer, arena.eagerWinner);
  }
}

void GestureArenaManager::resolveInFavorOf(int pointer, GestureArenaMember* member) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena arena = std::move(it->second);
  arenas_.erase(it);
  for (GestureArenaMember* m : arena.members) {
    if (m != member) m->rejectGesture(pointer);
  }
  member->acceptGesture(pointer);
}

}  // namespace quorvex::ui
