/*
 * Declares Low, whose value follows whatever High returns.
 */
#pragma once
int Low();
