// What the toolkit folder offers, for code that wants all of it:
// - motion: FrameScheduler (frames, timers, "nothing animates"), Ticker,
//   AnimationController, curves, springs, Tween, motionDuration;
// - input: GestureBinding (router + arena), recognisers, GestureDetector,
//   VelocityTracker, MouseRegion;
// - views: View (measuring, baselines, scope dependencies), Scope<T>,
//   BoxConstraints, LayerInfo/LayerEffect, Picture, PaintGeneration;
// - colour science (no Qt) lives in app/ui_toolkit/hct/.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_arena.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/velocity_tracker.h"
#include "app/ui_toolkit/view.h"
