#pragma once
// How well a book's pages will be recognised, measured by trying them (see page_trial.h), in
// plain values so the `targets` command needs no OpenCV.
#include <cstddef>
#include <string>
#include <vector>

namespace lp::vision {

struct PageTrialOptions {
    double widthM = 0.21;  // the printed page's width the trials assume
    unsigned seed = 1;     // the views' noise and desk: the same seed, the same rating
};

struct PageRating {
    std::string name;
    // 0..5 in half stars: 3 parts the share of views found, 1 part how far away and 1 part how
    // steeply the page is still found (see page_trial.cpp).
    float stars = 0;
    int views = 0, found = 0;
    double farthestM = 0;    // the farthest head-on trial the page was found at; 0: none
    double steepestDeg = -1; // the steepest tilt found at; -1: none
    // The printed width the page needs to be found from 30 and 50 cm away; 0: none would do.
    double widthAt30cmMm = 0, widthAt50cmMm = 0;
    size_t features = 0;      // of the page's tracker data
    size_t sharedFeatures = 0;  // of those, the ones another page shows too: they pick no page
    int contrast = 0;         // grey levels between the page's darkest and brightest 2 %
    bool lowContrast = false;
    // Most features have a twin elsewhere on the page: a repeated pattern. The share of them
    // that do, and the commonest shift between twins, in page fractions.
    bool repeats = false;
    double repeatShare = 0, repeatShiftX = 0, repeatShiftY = 0;
    std::vector<std::string> failedViews;  // what each view that missed the page showed
};

// A page the tracker, not shown `first`, takes `second` for; and where they show the same
// thing, in page fractions of each (the whole page when no part of it agrees closely).
struct LookAlikePages {
    size_t first = 0, second = 0;
    int agreeingCells = 0;  // of a grid 8 cells across over `first`
    struct Area {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    Area inFirst, inSecond;
};

}  // namespace lp::vision
