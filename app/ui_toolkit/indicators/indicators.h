// What the indicators folder offers:
// - LinearProgressIndicator: the pill progress bar, determinate or sweeping;
// - ActivityIndicator: the small arc spinner and the large relay of shapes;
// - LoadingBar: the 3 px busy strip of a top bar;
// - SkeletonPill, SkeletonText: pulsing placeholders of pending values;
// - LineChart: a smoothed sparkline of recent samples.
// Each paints on its own, so a tick repaints only its rectangle.
#pragma once

#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/line_chart.h"
#include "app/ui_toolkit/indicators/linear_progress.h"
#include "app/ui_toolkit/indicators/loading_bar.h"
#include "app/ui_toolkit/indicators/skeleton.h"
