// A picture run (`--screenshot`) takes one picture of the settled window.
// Every timed animation then jumps to its end, even one of a fixed time that
// reduced motion keeps: its end is what the picture shows.
#pragma once

namespace quorvex::ui {

bool pictureRun();
void setPictureRun(bool on);

}  // namespace quorvex::ui
