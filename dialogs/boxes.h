// The four boxes over the middle of the screen (rows 10 to 13, columns 19 to
// 60): message, question, input and wait box. Each saves the cells it covers
// and writes them back when it goes away.
#pragma once

#include <cstdint>

// Shows one line (cut to 40 characters in the caller's string) with the prompt
// "click or press any key when ready ..." and waits for a key or a click.
void showMessage(char* text, uint8_t colour);

// Shows two lines in infoColour and returns the key typed ('a' to 'z' raised)
// or the character on the screen cell clicked with button 1.
signed char askQuestion(char* firstLine, char* secondLine);

// Shows the prompt and reads a line of at most length characters (41 at the
// most) into buffer, which must hold length + 1.
void inputLine(char* prompt, char* buffer, uint16_t length);

// Draws the wait box and returns at once; hideWaitBox writes back what it covered.
void showWaitBox(char* firstLine, char* secondLine);
void hideWaitBox();
