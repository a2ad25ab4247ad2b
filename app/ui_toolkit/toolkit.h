// What the toolkit folder offers, for code that wants all of it:
// - motion: FrameScheduler (frames, timers, "nothing animates"), Ticker,
//   AnimationController, curves, springs, Tween, motionDuration;
// - input: GestureBinding (router + arena), recognisers, GestureDetector,
//   VelocityTracker, MouseRegion;
// - views: View (measuring, baselines, scope dependencies), Scope<T>,
//   BoxConstraints, LayerInfo/LayerEffect, Picture, PaintGeneration;
// - colour and theme: Color, ColorScheme, seededColorScheme, SurfaceLevel,
//   ThemeData and the Theme scope, the type ramp (AppTextStyle), fonts,
//   TextStyle/TextPainter, EmojiFont/EmojiText, ThemeCrossFade, and the
//   application root OrmellApp with UiLocalizations, ActivityPresence;
// - colour science (no Qt) lives in app/ui_toolkit/hct/.
#pragma once

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_arena.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_cross_fade.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/velocity_tracker.h"
#include "app/ui_toolkit/view.h"
