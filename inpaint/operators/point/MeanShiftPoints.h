// Points of the mean shift: a position in the image plane joined with a grey value or a
// colour; both parts move during the shift.
#pragma once

struct MsGreyPoint {
    float x = 0.0f;
    float y = 0.0f;
    float grey = 0.0f;
};

struct Ms3ChannelPoint {
    float x = 0.0f;
    float y = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};
