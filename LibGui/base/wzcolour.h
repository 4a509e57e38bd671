#pragma once

// The colour moved below the database engine, which colours result cells;
// this name stays for the widgets that include it from here.
#include "LibMarkup/table/wzcolour.h"
