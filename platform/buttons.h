// The handheld's button device: one 32-bit word of pressed buttons per read.
#pragma once

#include <stdint.h>

struct ButtonDevice {
    int fd;  // -1: no device; every frame then reads as no button pressed

    ButtonDevice() : fd(-1) {}
};

// Opens the button device. Returns false when the game cannot run without it (the handheld);
// a desktop build plays on the keyboard instead. Called by start-up before SDL is touched.
bool buttons_open(ButtonDevice* dev);

// This frame's button word: 0, then up to 4 bytes from the device; bytes not delivered stay 0.
// Called once per frame, first thing in the input step.
void buttons_read(const ButtonDevice* dev, uint32_t* word);
