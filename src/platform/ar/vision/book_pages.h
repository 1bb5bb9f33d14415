#pragma once
// Made-up activity-book pages for trying the tracker: every page of one book wears the same
// furniture (title band, border, instruction line, page-number footer) around a main picture of
// its own. Everything is drawn from a seed, so the same seed gives the same pixels everywhere.
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace lp::vision {

// `count` distinct pages of one book, 8-bit BGR: pages first..first + count - 1 of it, numbered
// from first + 1 (so a long book can be made a part at a time). The default size has the A4
// aspect.
std::vector<cv::Mat> GenerateBookPages(int count, uint32_t seed, int width = 800, int height = 1131, int first = 0);

// Pages that could sit in the same book but are not among GenerateBookPages(…, seed, …): the same
// furniture and drawing style around main pictures of their own, numbered from 1001. Look-alike
// i carries the small corner sticker of book page i (on a corner of its own choosing) and
// nothing more of it.
std::vector<cv::Mat> GenerateLookAlikes(int count, uint32_t seed, int width = 800, int height = 1131);

// Twins of the first `count` pages of GenerateBookPages(…, seed, …): twin i has book page i's
// main picture and corner sticker, but its own number, instruction line and a few small words
// and shapes over the picture, one in each sixth of it. Numbered from 2001.
std::vector<cv::Mat> GenerateTwins(int count, uint32_t seed, int width = 800, int height = 1131);

// Pictures that are no page of the book: plain and grained desks, tablecloths, pages of text,
// posters of shapes. 8-bit BGR.
std::vector<cv::Mat> GenerateDistractors(int count, uint32_t seed, int width, int height);

}  // namespace lp::vision
