// The small vector map that decorates the inputs panel, carried in the script as a data URL.

const LANE = 'fill="none" stroke="url(#lane)" stroke-width="4" stroke-linecap="round"';

export const TACTICAL_MAP_SVG = [
  '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200" role="img" aria-label="stylized tactical map">',
  "<defs>",
  '<radialGradient id="field" cx="50%" cy="48%" r="64%">',
  '<stop offset="0" stop-color="#142034"/><stop offset=".72" stop-color="#07111d"/><stop offset="1" stop-color="#04070d"/>',
  "</radialGradient>",
  '<linearGradient id="lane" x1="0" y1="0" x2="1" y2="1">',
  '<stop offset="0" stop-color="#bfa46a" stop-opacity=".2"/><stop offset=".52" stop-color="#38c8d2" stop-opacity=".46"/><stop offset="1" stop-color="#bfa46a" stop-opacity=".18"/>',
  "</linearGradient>",
  '<filter id="glow" x="-40%" y="-40%" width="180%" height="180%">',
  '<feGaussianBlur stdDeviation="3" result="blur"/><feMerge><feMergeNode in="blur"/><feMergeNode in="SourceGraphic"/></feMerge>',
  "</filter>",
  "</defs>",
  '<rect width="200" height="200" rx="22" fill="url(#field)"/>',
  `<path d="M25 162C58 132 78 114 100 100C126 84 146 62 174 31" ${LANE}/>`,
  `<path d="M31 28C65 56 83 77 100 100C118 125 139 144 170 170" ${LANE}/>`,
  '<path d="M52 150C66 116 78 91 100 100C123 109 136 85 150 50" fill="none" stroke="#74899e" stroke-opacity=".23" stroke-width="2"/>',
  '<circle cx="100" cy="100" r="8" fill="#38c8d2" fill-opacity=".22" stroke="#38c8d2" stroke-opacity=".7"/>',
  '<circle cx="35" cy="164" r="6" fill="#bfa46a" fill-opacity=".28" stroke="#bfa46a"/>',
  '<circle cx="168" cy="34" r="6" fill="#bfa46a" fill-opacity=".28" stroke="#bfa46a"/>',
  '<circle cx="32" cy="31" r="5" fill="#38c8d2" fill-opacity=".28" stroke="#38c8d2"/>',
  '<circle cx="170" cy="168" r="5" fill="#38c8d2" fill-opacity=".28" stroke="#38c8d2"/>',
  '<g filter="url(#glow)">',
  '<rect x="112" y="70" width="8" height="8" rx="2" fill="#38c8d2"/>',
  '<rect x="121" y="80" width="8" height="8" rx="2" fill="#bfa46a"/>',
  '<rect x="102" y="82" width="8" height="8" rx="2" fill="#38c8d2" fill-opacity=".85"/>',
  "</g>",
  '<rect x="8" y="8" width="184" height="184" rx="18" fill="none" stroke="#bfa46a" stroke-opacity=".32"/>',
  '<rect x="15" y="15" width="170" height="170" rx="14" fill="none" stroke="#74899e" stroke-opacity=".14"/>',
  "</svg>",
].join("");

export const TACTICAL_MAP_URL = `data:image/svg+xml,${encodeURIComponent(TACTICAL_MAP_SVG)}`;
