// What both baselines draw: the labels of the two windows (place, text, gradient and its colours,
// font size) and the gradient rule, written out by hand as a bare program would. C and C++ both
// read it: the bare C program draws the same pixels.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
namespace baseline {
#endif

typedef struct {
  int x, y, w, h;
  const char* text;
  int direction;  // 0: plain button face
  uint32_t c[3];  // 0xRRGGBB
  int font_px;
  int centred;
} Label;

static const Label kMainLabels[] = {
    {48,
     8,
     512,
     32,
     "本礼包大全由蓝砂纪58区玩家棠棠整理",
     1,
     {0x800000, 0x008080, 0x008080},
     12,
     1},
    {16, 416, 104, 32, "联系QQ 1357924680", 6, {0xFF0000, 0xFFFFFF, 0xFF5080}, 12, 0},
};
static const Label kGiftLabels[] = {
    {72, 8, 192, 16, "微信礼包", 1, {0x008080, 0xFFFFFF, 0x800000}, 12, 1},
    {8,
     32,
     552,
     24,
     "打开微信，添加蓝砂纪微信公众号！即可领取，目前有国庆礼包 tfhmzc 具体以当前官方微信为准",
     0,
     {0},
     12,
     0},
    {72, 64, 184, 16, "手机APP礼包", 2, {0x00FFFF, 0xFFFFFF, 0x008080}, 12, 1},
    {8,
     88,
     600,
     24,
     "可手机安装 九游 大手礼包 手游礼包大全  等等  可以百度搜索  不一一列举",
     0,
     {0},
     12,
     0},
    {72, 120, 192, 24, "手机平台礼包", 6, {0x808080, 0xFFFFFF, 0x808080}, 12, 1},
    {8,
     152,
     696,
     16,
     "蓝砂纪平台众多！ 每个平台几乎有自己的礼包可以领取！ 还有一些手机礼包通用！例如OPPO "
     "兑换码所有版本通用",
     0,
     {0},
     12,
     0},
    {256, 176, 104, 40, "另", 0, {0}, 35, 0},
    {32,
     216,
     672,
     40,
     "本人诚信代充蓝砂纪元宝 首冲42折  后续44折  可进群询问信誉，也可以前往 58 59 35 75 76 "
     "等区询问棠棠代充信誉",
     6,
     {0xFF0000, 0x008080, 0xFF0000},
     12,
     0},
    {352, 288, 440, 32, "如有不懂，欢迎大家进群或者添加我好友交流", 0, {0}, 12, 0},
    {64, 320, 552, 40, "QQ 1357924680    群246813579", 1, {0x008080, 0xFFFFFF, 0x808080}, 35, 0},
    {272, 264, 192, 24, "淘宝店铺后续开通中  敬请期待！", 0, {0}, 12, 0},
};

static inline uint32_t Gradient(int dir, int w, int h, int x, int y, const uint32_t* c) {
  int s = (dir == 1) ? h : w, p = dir == 1 ? y : dir == 2 ? x : w - 1 - x;
  int seg = s / 2, i = seg ? p / seg : 0;
  if (i > 1) return c[2];
  int num = seg ? p % seg : 0;
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    int a = (c[i] >> sh) & 255, b = (c[i + 1] >> sh) & 255;
    out |= (uint32_t)(a + (seg ? num * (b - a) / seg : 0)) << sh;
  }
  return out;
}

#ifdef __cplusplus
}  // namespace baseline
#endif
